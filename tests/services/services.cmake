kelbraxo_add_test(library_manager_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibraryManagerTest.cpp
    LIBS kelbraxo_services kelbraxo_util)
kelbraxo_use_language_fixtures(library_manager_test)
add_dependencies(library_manager_test kelbraxo_lang_english)
target_compile_definitions(library_manager_test PRIVATE
    KELBRAXO_ENGLISH_LIBRARY="$<TARGET_FILE:kelbraxo_lang_english>")

kelbraxo_add_test(language_manager_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/LanguageManagerTest.cpp
    LIBS kelbraxo_services kelbraxo_util)
kelbraxo_use_language_fixtures(language_manager_test)

kelbraxo_add_test(user_manager_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/UserManagerTest.cpp LIBS kelbraxo_services)
