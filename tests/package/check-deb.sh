#!/bin/sh
# Packs this build folder into its .deb files with CPack (the client's and,
# when built, the server's), unpacks them into a throwaway root and checks
# them as a user meets them: dependencies from dpkg-shlibdeps,
# every library resolved, desktop entry and metainfo valid, a man page per
# program, and the installed program starting with its settings in
# ~/.config/Tavorin. The gateway's own package does without Qt Widgets.
#   check-deb.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/tavorin_*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6network6 libc6; do
    case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: dpkg-shlibdeps did not run" ;; esac
done

root=$work/root
dpkg-deb -x "$deb" "$root"
[ ! -e "$root/usr/bin/tavorin-cloud" ] || fail "the server is in the client's package"

# The server's own package: no desktop dependencies, its unit and settings.
cloud_deb=$(ls "$work"/out/tavorin-cloud_*.deb 2>/dev/null || true)
if [ -n "$cloud_deb" ]; then
    echo "package: $(basename "$cloud_deb")"
    cloud_depends=$(dpkg-deb -f "$cloud_deb" Depends)
    echo "Depends: $cloud_depends"
    for lib in libqt6network6 libqt6sql6-sqlite libc6; do
        case "$cloud_depends" in *"$lib"*) ;; *) fail "tavorin-cloud: Depends lacks $lib" ;; esac
    done
    case "$cloud_depends" in *libqt6widgets6*) fail "tavorin-cloud depends on Qt Widgets" ;; esac
    dpkg-deb --ctrl-tarfile "$cloud_deb" | tar -xO ./conffiles | grep -qx /etc/tavorin-cloud/tavorin-cloud.conf \
        || fail "tavorin-cloud: its settings are not a conffile"
    dpkg-deb -x "$cloud_deb" "$root"
    for f in lib/systemd/system/tavorin-cloud.service share/doc/tavorin-cloud/copyright; do
        [ -s "$root/usr/$f" ] || fail "missing /usr/$f"
    done
    [ -s "$root/etc/tavorin-cloud/tavorin-cloud.conf" ] || fail "missing /etc/tavorin-cloud/tavorin-cloud.conf"
    if command -v systemd-analyze >/dev/null; then
        # The unit as systemd reads it; only its program's path is elsewhere here.
        systemd-analyze verify "$root/usr/lib/systemd/system/tavorin-cloud.service" 2>&1 \
            | grep -v -e 'tavorin-cloud is not executable' -e "man tavorin-cloud" \
            | { ! grep .; } || fail "systemd-analyze finds fault with tavorin-cloud.service"
    fi
    "$root/usr/bin/tavorin-cloud" --config "$root/etc/tavorin-cloud/tavorin-cloud.conf" --help \
        | grep -q -- '--listen' || fail "tavorin-cloud does not start from its package"
fi
share=$root/usr/share
for f in applications/org.tavorin.Tavorin.desktop metainfo/org.tavorin.Tavorin.metainfo.xml \
         icons/hicolor/scalable/apps/org.tavorin.Tavorin.svg doc/tavorin/copyright; do
    [ -s "$share/$f" ] || fail "missing /usr/share/$f"
done
for program in tavorin-devsim tavorin-cli; do
    [ -x "$root/usr/bin/$program" ] || fail "missing /usr/bin/$program"
done
for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    [ -s "$share/man/man1/$name.1.gz" ] || fail "no man page for $name"
    zcat "$share/man/man1/$name.1.gz" | grep -q '^\.SH OPTIONS' || fail "the man page of $name lacks its options"
    if ldd "$program" | grep 'not found'; then fail "$name: unresolved libraries"; fi
done
# The gateway's package: no widgets, its own man page, its service and user.
gdeb=$(ls "$work"/out/tavorin-gateway_*.deb)
echo "package: $(basename "$gdeb")"
gdepends=$(dpkg-deb -f "$gdeb" Depends)
echo "Depends: $gdepends"
case "$gdepends" in *libqt6widgets6*|*libqt6gui6*) fail "tavorin-gateway pulls Qt Widgets" ;; esac
case "$gdepends" in *libmosquitto1*) ;; *) fail "tavorin-gateway Depends lacks libmosquitto1" ;; esac
groot=$work/groot
dpkg-deb -x "$gdeb" "$groot"
for f in usr/bin/tavorin-gateway usr/share/man/man1/tavorin-gateway.1.gz usr/lib/systemd/system/tavorin-gateway.service \
         usr/lib/sysusers.d/tavorin-gateway.conf etc/tavorin-gateway/tavorin-gateway.conf usr/share/doc/tavorin-gateway/copyright; do
    [ -s "$groot/$f" ] || fail "tavorin-gateway lacks /$f"
done
[ ! -e "$root/usr/bin/tavorin-gateway" ] || fail "tavorin carries the gateway as well"
dpkg-deb -e "$gdeb" "$work/gcontrol"
grep -qx /etc/tavorin-gateway/tavorin-gateway.conf "$work/gcontrol/conffiles" || fail "the gateway config is no conffile"
zcat "$groot/usr/share/man/man1/tavorin-gateway.1.gz" | grep -q '^\.SH OPTIONS' || fail "the gateway's man page lacks its options"
if ldd "$groot/usr/bin/tavorin-gateway" | grep -E 'not found|libQt6Widgets|libQt6Gui'; then fail "tavorin-gateway links widgets or misses a library"; fi
grep -q '^User=tavorin-gateway' "$groot/usr/lib/systemd/system/tavorin-gateway.service" || fail "the service has no user of its own"
if command -v systemd-analyze >/dev/null; then
    sed "s|/usr/bin/tavorin-gateway|$groot/usr/bin/tavorin-gateway|" "$groot/usr/lib/systemd/system/tavorin-gateway.service" \
        >"$work/tavorin-gateway.service"
    systemd-analyze verify "$work/tavorin-gateway.service" 2>&1 | grep -v 'not found\|Failed to' || true
fi
"$groot/usr/bin/tavorin-gateway" --version | grep -q '^tavorin-gateway ' || fail "tavorin-gateway --version"

desktop-file-validate "$share/applications/org.tavorin.Tavorin.desktop"
appstreamcli validate --no-net "$share/metainfo/org.tavorin.Tavorin.metainfo.xml"

env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/tavorin" --version | grep -q '^Tavorin ' \
    || fail "tavorin --version needs a display"

# The installed program starts offscreen for a user of its own. It searches
# the LAN at start, so it runs in a namespace that has only loopback.
home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
ls -A "$root/usr/bin" >"$work/bin-before"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    "$source/scripts/lan-sandbox" solo -- "$root/usr/bin/tavorin" >"$work/run.log" 2>&1 &
pid=$!
tries=0
until [ -d "$home/.config/Tavorin" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && rc=0 || rc=$?
        [ "$rc" -eq 77 ] && { cat "$work/run.log"; exit 77; }
        cat "$work/run.log"
        fail "tavorin ended (code $rc) before making ~/.config/Tavorin"
    fi
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { kill "$pid"; cat "$work/run.log"; fail "no ~/.config/Tavorin after 30 s"; }
    sleep 0.1
done
kill "$pid"
wait "$pid" 2>/dev/null || true
ls -A "$root/usr/bin" | cmp -s - "$work/bin-before" || fail "tavorin wrote beside its executable"
echo "settings: ~/.config/Tavorin/$(ls "$home/.config/Tavorin" | tr '\n' ' ')"
