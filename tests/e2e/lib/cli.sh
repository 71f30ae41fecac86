# Shared by the command-line tests: a scratch folder `t` removed at exit
# with a scratch home and configuration inside, and failures that are
# counted instead of ending the test (`fail` is 1 once any check failed).

fail=0
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export XDG_CONFIG_HOME="$t/config" HOME="$t/home"
mkdir -p "$HOME"

say_fail() { echo "FAIL: $*"; fail=1; }
