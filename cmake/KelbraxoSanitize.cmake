# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer on every target of the build, so
# that the programs the tests start are checked as well as the tests themselves. Any report ends the
# program with a failure. Optimised a little (-O1) and with line tables only (-g1): the checks stay exact,
# the reports still name file and line, and the tree builds and runs quicker.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g1)
add_link_options(-fsanitize=address,undefined)

# What the tests need at run time: where the reports go and which leaks belong to the system's libraries.
set(KELBRAXO_SANITIZER_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/support/lsan-system-libraries.supp)
