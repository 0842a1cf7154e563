# A throw-away certificate authority for the HTTPS tests, made with openssl in
# the build tree so no private key is ever committed:
#   ca.crt / ca.key            the CA the test build trusts
#   server.crt / server.key    localhost and 127.0.0.1, signed by that CA
#   rogue.crt / rogue.key      localhost too, but self-signed: must be refused
# Only builds configured with VANTORA_TEST_PKI=ON make it, and only they trust it.

function(vantora_make_test_pki dir)
  set(files ca.crt ca.key server.crt server.key rogue.crt rogue.key)
  set(complete TRUE)
  foreach(file IN LISTS files)
    if(NOT EXISTS ${dir}/${file})
      set(complete FALSE)
    endif()
  endforeach()
  if(complete)
    return()
  endif()

  find_program(VANTORA_OPENSSL openssl)
  if(NOT VANTORA_OPENSSL)
    message(FATAL_ERROR "VANTORA_TEST_PKI needs openssl (scripts/setup --test installs it)")
  endif()

  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/ca.ext
    "basicConstraints=critical,CA:TRUE\n"
    "keyUsage=critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier=hash\n")
  file(WRITE ${dir}/server.ext
    "basicConstraints=critical,CA:FALSE\n"
    "keyUsage=critical,digitalSignature,keyEncipherment\n"
    "extendedKeyUsage=serverAuth\n"
    "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
    "authorityKeyIdentifier=keyid\n")

  # Each step stops the configure with openssl's own message when it fails.
  macro(vantora_openssl)
    execute_process(COMMAND ${VANTORA_OPENSSL} ${ARGN}
      WORKING_DIRECTORY ${dir}
      RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
      file(REMOVE_RECURSE ${dir})
      message(FATAL_ERROR "openssl ${ARGN} failed: ${error}")
    endif()
  endmacro()

  set(curve -algorithm EC -pkeyopt ec_paramgen_curve:P-256)
  vantora_openssl(genpkey ${curve} -out ca.key)
  vantora_openssl(req -new -key ca.key -subj "/CN=Vantora Test CA" -out ca.csr)
  vantora_openssl(x509 -req -in ca.csr -signkey ca.key -days 3650 -extfile ca.ext -out ca.crt)

  vantora_openssl(genpkey ${curve} -out server.key)
  vantora_openssl(req -new -key server.key -subj "/CN=localhost" -out server.csr)
  vantora_openssl(x509 -req -in server.csr -CA ca.crt -CAkey ca.key -set_serial 2
    -days 3650 -extfile server.ext -out server.crt)

  # Same names, no trusted issuer.
  vantora_openssl(genpkey ${curve} -out rogue.key)
  vantora_openssl(req -new -key rogue.key -subj "/CN=localhost" -out rogue.csr)
  vantora_openssl(x509 -req -in rogue.csr -signkey rogue.key -days 3650 -extfile server.ext -out rogue.crt)

  file(REMOVE ${dir}/ca.csr ${dir}/server.csr ${dir}/rogue.csr)
  message(STATUS "Made the test certificate authority in ${dir}")
endfunction()
