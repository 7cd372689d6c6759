# The packages users download (scripts/make-packages.sh), made from this
# build tree and the Windows one, unpacked and checked.
add_test(NAME trelvane-packages
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-packages.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/windows
        ${CMAKE_BINARY_DIR}/packages ${TRELVANE_CONFORMANCE_TOOLS})
# After the Windows build, whose zip it checks too.
set_tests_properties(trelvane-packages PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 600 DEPENDS trelvane-windows-build)
