# The Python module against the runner, and a grid on a Dask cluster that loses a worker, run by
# the Python the module is built for with the build's package first on its path. Labelled
# "python"; the cluster's test also "dask" (three worker processes, about 22 s on two cores).
if(NOT TARGET _motorlab)
  return()
endif()
set(motorlab_python_path "PYTHONPATH=$<TARGET_FILE_DIR:_motorlab>/..")
add_test(NAME Python.Module
  COMMAND ${MOTORLAB_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/python/test_motorlab.py)
set_tests_properties(Python.Module PROPERTIES LABELS python TIMEOUT 300
  ENVIRONMENT "${motorlab_python_path};MOTORLAB_RUNNER=$<TARGET_FILE:motorlab>")
# The cluster's workers are new interpreters: they find the package by the same PYTHONPATH.
add_test(NAME Python.DaskGridLosesNoPoint
  COMMAND ${MOTORLAB_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/python/test_dask.py)
set_tests_properties(Python.DaskGridLosesNoPoint PROPERTIES LABELS "python;dask" TIMEOUT 300
  ENVIRONMENT "${motorlab_python_path}")
