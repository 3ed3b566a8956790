# The frame of a shell test, sourced by it: a scratch folder ($dir) removed at exit, fail to note a
# failed check and go on, and finish to say what held and exit with the verdict.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
finish() {
  [ $failed -eq 0 ] && echo "$*"
  exit $failed
}
