#!/bin/sh
# tavorin-gateway inside the LAN sandbox, where its search is a real
# broadcast: one device named by its MAC and, with search=all, every other
# device the search finds come online on a mosquitto broker of the sandbox's
# loopback; one is switched through MQTT.
#   tst_gateway_sandbox.sh TAVORIN-GATEWAY
set -eu
gateway=$1
work=$(mktemp -d)
pids=
trap 'kill $pids 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "gateway-sandbox: $*" >&2; cat "$work/gateway.log" >&2; exit 1; }

port=18830
mosquitto -p "$port" >"$work/mosquitto.log" 2>&1 &
pids="$pids $!"
cat >"$work/gateway.conf" <<CONF
[mqtt]
port=$port
[gateway]
search=all
password=velto
[pump]
address=02-54-56-00-00-02
name=Pump
CONF
sleep 0.3
"$gateway" --config "$work/gateway.conf" >"$work/gateway.log" 2>&1 &
pids="$pids $!"

retained() { mosquitto_sub -p "$port" -v -t "$1" --retained-only -W 1 2>/dev/null || true; }
tries=0
until [ "$(retained 'tavorin/+/availability' | grep -c ' online$')" -ge 2 ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 20 ] || fail "the two devices did not come online"
done
retained 'tavorin/+/availability'
retained 'homeassistant/switch/tavorin_025456000002/output1/config' | grep -q '"name":"Pump"' \
    || fail "the configured device lacks its name in the discovery message"
retained 'homeassistant/switch/tavorin_025456000001/output1/config' | grep -q '"connections":\[\["mac","02:54:56:00:00:01"\]\]' \
    || fail "the searched device has no discovery message"
mosquitto_pub -p "$port" -t tavorin/025456000002/output/1/set -m ON
tries=0
until retained 'tavorin/025456000002/output/1' | grep -q ' ON$'; do
    tries=$((tries + 1))
    [ "$tries" -lt 5 ] || fail "output 1 of 10.77.0.3 did not switch"
done
grep -q '02-54-56-00-00-02 at 10.77.0.3:8899 online' "$work/gateway.log" || fail "the device by MAC was not reached at 10.77.0.3"
echo "gateway-sandbox: passed"
