#!/bin/sh
# tavorin-cli inside the LAN sandbox, where its search is a real broadcast:
# two simulated devices answer, and one is read and switched by its MAC.
#   cli-sandbox.sh TAVORIN-CLI
set -eu
cli=$1
settings=$(mktemp -d)/program.ini
trap 'rm -rf "$(dirname "$settings")"' EXIT
fail() { echo "cli-sandbox: $*" >&2; exit 1; }

found=$("$cli" search --json --timeout 1500 --settings "$settings")
echo "$found"
for ip in 10.77.0.2 10.77.0.3; do
    echo "$found" | grep -q "\"ip\":\"$ip\"" || fail "$ip did not answer the search"
done
mac=$(echo "$found" | sed 's/.*"ip":"10.77.0.3","mac":"\([0-9A-F-]*\)".*/\1/')
[ -n "$mac" ] || fail "no MAC for 10.77.0.3"

"$cli" status "$mac" --settings "$settings" | tee /dev/stderr | grep -q '^10.77.0.3:8899: 4 outputs' \
    || fail "status by MAC did not reach 10.77.0.3"
[ "$("$cli" out "$mac" 1 on --json --settings "$settings")" = '{"on":true,"output":1}' ] \
    || fail "out by MAC"
"$cli" status "$mac" --json --settings "$settings" | grep -q '"outputs":\[{"n":1,"name":"Output 1","on":true}' \
    || fail "output 1 of 10.77.0.3 is not on"
echo "cli-sandbox: passed"
