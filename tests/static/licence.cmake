# The licence agreement texts and their resource script (forms/licence), checked without Wine.
add_test(NAME static.licence
         COMMAND "${PYTHON3}" "${CMAKE_CURRENT_LIST_DIR}/check_licence.py" "${CMAKE_SOURCE_DIR}/forms/licence")
