# Run by CPack before it packs a build that trusts an extra CA: such a package
# would trust the test CA on every machine it is installed on.
if(NOT "$ENV{VANTORA_PACKAGE_TEST_BUILD}" STREQUAL "1")
  message(FATAL_ERROR "This build trusts the extra CA ${CPACK_VANTORA_EXTRA_CA_FILE}: package a release build, "
                      "configured without VANTORA_TEST_PKI and VANTORA_EXTRA_CA_FILE.")
endif()
