# The reproduction check of the generated Unicode tables, as a CTest test. It is reported as
# skipped when the data has not been fetched (tools/unicode/fetch.sh).
add_test(NAME unicode_tables_reproduce
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/unicode/check.sh)
set_tests_properties(unicode_tables_reproduce PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
  LABELS source)
