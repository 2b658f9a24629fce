# The checks the release tests print, one line each, counting failures in $failures.
# Sourced by the release test scripts.
failures=0
check() {  # check "what" command...
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
refuse() {  # refuse "what" command... : the command must fail
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "FAILED: $what"; failures=$((failures + 1)); else echo "ok: $what"; fi
}
