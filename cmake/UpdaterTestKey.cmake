# For test builds: a minisign key pair without a password, made once per build directory, whose public key the
# build trusts. Tests that publish a release sign it with ${HALVEX_UPDATER_TEST_SECRET_KEY}. The pair never
# leaves the build directory, so no build anyone ships trusts a key that sits in the repository.
set(halvex_key_dir ${PROJECT_BINARY_DIR}/updater-test-key)
set(HALVEX_UPDATER_TEST_PUBLIC_KEY ${halvex_key_dir}/updater.pub)
set(HALVEX_UPDATER_TEST_SECRET_KEY ${halvex_key_dir}/updater.key)
if(NOT EXISTS ${HALVEX_UPDATER_TEST_PUBLIC_KEY} OR NOT EXISTS ${HALVEX_UPDATER_TEST_SECRET_KEY})
  find_program(HALVEX_MINISIGN minisign REQUIRED)
  file(REMOVE ${HALVEX_UPDATER_TEST_PUBLIC_KEY} ${HALVEX_UPDATER_TEST_SECRET_KEY})
  file(MAKE_DIRECTORY ${halvex_key_dir})
  execute_process(COMMAND ${HALVEX_MINISIGN} -G -W -p ${HALVEX_UPDATER_TEST_PUBLIC_KEY}
                          -s ${HALVEX_UPDATER_TEST_SECRET_KEY}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "minisign could not make the test update key: ${error}")
  endif()
endif()
execute_process(COMMAND base64 -w0 ${HALVEX_UPDATER_TEST_PUBLIC_KEY}
                OUTPUT_VARIABLE HALVEX_UPDATER_PUBKEY RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR HALVEX_UPDATER_PUBKEY STREQUAL "")
  message(FATAL_ERROR "could not read the test update key ${HALVEX_UPDATER_TEST_PUBLIC_KEY}")
endif()
