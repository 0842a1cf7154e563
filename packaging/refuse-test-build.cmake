# Run by CPack before it packs a test build: a package of one would trust the
# test CA on every machine it is installed on, or carry the end-to-end tests'
# hook into the program.
if(NOT "$ENV{VANTORA_PACKAGE_TEST_BUILD}" STREQUAL "1")
  message(FATAL_ERROR "This is a test build (extra CA: \"${CPACK_VANTORA_EXTRA_CA_FILE}\", tests' hook: "
                      "${CPACK_VANTORA_TEST_HOOKS}): package a release build, configured without VANTORA_TEST_PKI, "
                      "VANTORA_TEST_HOOKS and VANTORA_EXTRA_CA_FILE.")
endif()
