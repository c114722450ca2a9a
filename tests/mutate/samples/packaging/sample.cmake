# if(A AND B)
if(QUILLAN_TESTS AND NOT WIN32)
  set(kind "a AND b")
  install(FILES a.txt
    DESTINATION share)
endif()
