# The run-time's own environment variables (sourced; not a test itself). A
# test unsets them all, so that the caller's environment cannot change a result:
# "${clean_env[@]}" COMMAND... runs COMMAND without them.
RUNTIME_VARIABLES=(NOERRBUF TRACE COEXPSIZE STRSIZE HEAPSIZE STATSIZE STATINCR MSTKSIZE WRENCORE WRUN_MAX_IMAGE
                   WRUN_MAX_STACK)
clean_env=(env)
for variable in "${RUNTIME_VARIABLES[@]}"; do clean_env+=(-u "$variable"); done
