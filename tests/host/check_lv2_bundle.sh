#!/usr/bin/env bash
# Checks the LV2 bundle with Debian's lilv tools: it is found, names itself, reports its latency
# on a port, and describes the plug-in's parameters.
set -euo pipefail

bundle_dir="$1"
uri="https://verndale.audio/plugins/t73-olvex"
export LV2_PATH="$bundle_dir"

fail() { echo "FAIL: $*" >&2; exit 1; }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"

info=$(lv2info "$uri")
grep -q "Name: *T73 Olvex" <<<"$info" || fail "name is not T73 Olvex"
grep -q "Has latency: *yes" <<<"$info" || fail "no latency port"

# Parameters are LV2 patch properties, which lv2info does not print: read the bundle's description.
ttl="$bundle_dir/T73 Olvex.lv2/dsp.ttl"
for name in Gain Composure Grip Energy Foresight Ceiling Trim Bypass Match; do
    grep -q "rdfs:label \"$name\"" "$ttl" || fail "parameter $name missing"
done

if grep -q "Gain Reduction" "$ttl"; then fail "the LV2 build must not carry the Gain Reduction meter parameter"; fi

echo "lilv: bundle OK"
