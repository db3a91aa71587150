# Language resource libraries: shared objects exporting GetResStr, found as "lg???.dll" with the
# platform suffix: beside the program in the build tree, in its own library folder once installed.
add_library(kelbraxo_lang_english MODULE ${CMAKE_CURRENT_LIST_DIR}/LanguageEnglish.cpp)
set_target_properties(kelbraxo_lang_english PROPERTIES
    OUTPUT_NAME lgeng
    PREFIX ""
    SUFFIX ".so"
    AUTOMOC OFF
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/app)
install(TARGETS kelbraxo_lang_english LIBRARY DESTINATION ${KELBRAXO_INSTALL_PRIVATE_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Building the program builds its language library too; the program is defined in a later folder.
function(kelbraxo_language_beside_program)
    if(TARGET kelbraxo)
        add_dependencies(kelbraxo kelbraxo_lang_english)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kelbraxo_language_beside_program)
