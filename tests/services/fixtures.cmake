# Language libraries for tests, placed beside the test programs that look them up by bare name.
set(KELBRAXO_LANGUAGE_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/languages CACHE INTERNAL "")

function(kelbraxo_language_fixture target name source)
    add_library(${target} MODULE ${source})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX ".so"
        AUTOMOC OFF
        CXX_VISIBILITY_PRESET hidden
        LIBRARY_OUTPUT_DIRECTORY ${KELBRAXO_LANGUAGE_FIXTURE_DIR})
    target_compile_definitions(${target} PRIVATE ${ARGN})
endfunction()

kelbraxo_language_fixture(kelbraxo_fixture_lgeng lgeng ${CMAKE_CURRENT_LIST_DIR}/LanguageFixture.cpp FIXTURE_PREFIX=u\"en:\")
kelbraxo_language_fixture(kelbraxo_fixture_lgger lgger ${CMAKE_CURRENT_LIST_DIR}/LanguageFixture.cpp FIXTURE_PREFIX=u\"de:\")
kelbraxo_language_fixture(kelbraxo_fixture_lgfre lgfre ${CMAKE_CURRENT_LIST_DIR}/LanguageFixture.cpp FIXTURE_PREFIX=u\"fr:\")
kelbraxo_language_fixture(kelbraxo_fixture_lgita lgita ${CMAKE_CURRENT_LIST_DIR}/LanguageFixtureNoExport.cpp)

set(KELBRAXO_LANGUAGE_FIXTURES
    kelbraxo_fixture_lgeng kelbraxo_fixture_lgger kelbraxo_fixture_lgfre kelbraxo_fixture_lgita CACHE INTERNAL "")

# A test program that finds the fixtures by bare name: built into their folder.
function(kelbraxo_use_language_fixtures test)
    set_target_properties(${test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELBRAXO_LANGUAGE_FIXTURE_DIR})
    add_dependencies(${test} ${KELBRAXO_LANGUAGE_FIXTURES})
    target_compile_definitions(${test} PRIVATE KELBRAXO_LANGUAGE_FIXTURE_DIR="${KELBRAXO_LANGUAGE_FIXTURE_DIR}")
endfunction()
