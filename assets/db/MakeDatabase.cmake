# Runs schema.sql then content.sql into a new database file; any SQL error fails the build.
foreach(script IN ITEMS "${SCHEMA}" "${CONTENT}")
  execute_process(COMMAND "${SQLITE3}" -bail "${OUT}" INPUT_FILE "${script}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sqlite3 failed on ${script}: ${err}")
  endif()
endforeach()
