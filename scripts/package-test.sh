#!/usr/bin/env bash
# Tests the Debian package that scripts/package.sh made in BUILD_DIR on this machine, as an
# administrator meets it: lintian; `apt-get install ./…deb`; every installed program answers
# --version and --help without a display and has a manual page; the group and the host-wide
# store, writable by the group's members only; the helper's capability, the desktop entry, the
# AppStream metadata and the service units (then enabled, with state, as an administrator's
# would be); the console started from its installed path, offscreen; then `apt-get remove` keeps
# the store, the group, the services' state and the user's files, and `apt-get purge` leaves
# nothing of the package behind.
# Needs root. A host that already has the package, its store or its group is left alone (skipped):
# the purge would take an administrator's store with it.
set -euo pipefail
build=${1:?usage: package-test.sh BUILD_DIR}
package=q58-console
store_dir=/var/lib/q58-console
store=$store_dir/registry.sqlite3

fail() {
    echo "package-test: $*" >&2
    exit 1
}
skip() {
    echo "package-test: skipped: $*"
    exit 0
}
step() { echo "-- $*"; }

debs=("$build/${package}"_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
    fail "expected one ${package}_*.deb in $build (scripts/package.sh makes it)"
fi
deb=$(realpath "${debs[0]}")

((EUID == 0)) || skip "installing the package needs root"
if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qv '^not-installed$'; then
    skip "$package is already installed on this machine (or removed but not purged)"
fi
[[ -e $store_dir ]] && skip "$store_dir already exists on this machine"
getent group q58 >/dev/null && skip "the group q58 already exists on this machine"
[[ -e /var/lib/q58-monitor ]] && skip "/var/lib/q58-monitor already exists on this machine"

work=$(mktemp -d)
cleanup() {
    # Whatever failed, the machine is left without the package.
    if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qv '^not-installed$'; then
        apt-get purge -y -q "$package" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
unset Q58_STORE_PATH
# Without a display, as on an SSH login; where a program needs one the test says so itself.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_DATA_HOME
    HOME="$work/probe" XDG_RUNTIME_DIR="$work/runtime" Q58_LOCK_DIR="$work/runtime")
mkdir -m 700 "$work/probe" "$work/home" "$work/runtime"

step "lintian (fails on errors; warnings are listed)"
lintian --fail-on error "$deb" || fail "lintian reports errors"

step "apt-get install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install failed"; }
grep '^q58-console:' "$work/install.log" || true
dpkg-query -L "$package" | sort >"$work/files"
version=$(dpkg-query -W -f='${Version}' "$package")

step "every program answers --version and --help without a display, and has a manual page"
mapfile -t programs < <(grep -E '^/usr/(bin|libexec)/[^/]+$' "$work/files")
((${#programs[@]} > 0)) || fail "the package installs no program"
for program in "${programs[@]}"; do
    name=$(basename "$program")
    [[ -f $program && -x $program ]] || fail "$program is not an executable file"
    out=$("${no_display[@]}" "$program" --version) || fail "$name --version failed"
    [[ $out == *" $version" ]] || fail "$name --version says '$out', not version $version"
    "${no_display[@]}" "$program" --help >"$work/help" || fail "$name --help failed"
    [[ -s $work/help ]] || fail "$name --help printed nothing"
    grep -qE "^/usr/share/man/man[18]/$name\.[18]\.gz$" "$work/files" ||
        fail "$name has no manual page in the package"
    echo "$name: $out"
done
set +e
err=$("${no_display[@]}" q58-console 2>&1 >/dev/null)
status=$?
set -e
((status != 0)) || fail "q58-console without a display ended with 0"
[[ $(wc -l <<<"$err") == 1 && $err == *"needs a graphical display"* ]] ||
    fail "q58-console without a display said: $err"

step "the q58 group and the host-wide store: everyone reads it, the group's members write it"
group_id=$(getent group q58 | cut -d: -f3) || fail "no group q58"
[[ $(stat -c '%a %U %G' "$store_dir") == "2775 root q58" ]] ||
    fail "$store_dir is $(stat -c '%a %U %G' "$store_dir")"
[[ $(stat -c '%a %U %G' "$store") == "664 root q58" ]] || fail "$store is $(stat -c '%a %U %G' "$store")"
as_member=(setpriv --reuid=nobody --regid=nogroup --groups="$group_id" --)
as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
"${as_member[@]}" q58-store write CURRENT_DVB_MAC string 00-1A-2B-3C-4D-5E ||
    fail "a member of q58 cannot write the store"
if "${as_other[@]}" q58-store write CURRENT_DVB_MAC string 00-00-00-00-00-01 2>/dev/null; then
    fail "a user outside q58 could write the store"
fi
[[ $("${as_other[@]}" q58-store read CURRENT_DVB_MAC) == "string	18	00-1A-2B-3C-4D-5E" ]] ||
    fail "the store does not read back what the member wrote"

step "the neighbour helper's capability (where the package has the helper)"
mapfile -t helpers < <(grep -E '/q58-neighbour$' "$work/files" || true)
for helper in "${helpers[@]}"; do
    if getcap "$helper" | grep -q 'cap_net_admin=ep'; then
        getcap "$helper"
    elif grep -q 'could not be given CAP_NET_ADMIN' "$work/install.log"; then
        echo "$helper: no capability on this file system, and the install said so"
    else
        fail "$helper has no cap_net_admin and the install did not say why"
    fi
done
((${#helpers[@]} > 0)) || echo "(no helper in this package)"

step "desktop entry, AppStream metadata, service units"
mapfile -t entries < <(grep -E '^/usr/share/applications/.+\.desktop$' "$work/files")
((${#entries[@]} > 0)) || fail "no desktop entry"
desktop-file-validate "${entries[@]}"
mapfile -t metainfo < <(grep -E '^/usr/share/metainfo/.+\.metainfo\.xml$' "$work/files")
((${#metainfo[@]} > 0)) || fail "no AppStream metadata"
appstreamcli validate --no-net "${metainfo[@]}"
mapfile -t units < <(grep -E '^/usr/lib/systemd/system/[^/]+\.(service|socket|timer)$' \
    "$work/files" || true)
unit_states=()
for unit in "${units[@]}"; do
    name=$(basename "$unit")
    systemd-analyze verify "$unit"
    if compgen -G "/etc/systemd/system/*.wants/$name" >/dev/null; then
        fail "$name was enabled by the install"
    fi
    echo "$name: verified, not enabled"
    # An administrator enables it, and it keeps state as systemd would make it (no systemd runs
    # here to start it): both must go with the purge.
    systemctl enable "$name" 2>&1
    read -ra states <<<"$(sed -n 's/^StateDirectory=//p' "$unit")"
    for state in "${states[@]}"; do
        if grep -qx 'DynamicUser=yes' "$unit"; then
            mkdir -p "/var/lib/private/$state"
            ln -sfn "private/$state" "/var/lib/$state"
            unit_states+=("/var/lib/private/$state")
        else
            mkdir -p "/var/lib/$state"
        fi
        echo "kept by $name" >"/var/lib/$state/state"
        unit_states+=("/var/lib/$state")
    done
done
((${#units[@]} > 0)) || echo "(no service unit in this package)"

step "the console starts offscreen from its installed path, in the data directory it makes"
data=$work/home/.local/share/q58-console
# --report-usage says when the first window was shown; --quit-after runs the exit sequence.
"${no_display[@]}" HOME="$work/home" QT_QPA_PLATFORM=offscreen timeout 60 \
    q58-console-launch --report-usage --quit-after 1 >"$work/console.log" 2>&1 ||
    { cat "$work/console.log"; fail "the console did not start and end"; }
grep 'first-shown-ms' "$work/console.log" || { cat "$work/console.log"; fail "no window was shown"; }
[[ -d $data ]] || fail "the console's data directory $data was not made"
# A file of the user's own beside the console's, which neither removal nor purge may touch.
echo "kept" >"$data/notes.txt"

step "apt-get remove: the store, the group and the user's files stay"
apt-get remove -y -q "$package" >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log"; fail "apt-get remove failed"; }
while read -r path; do
    [[ -d $path || ! -e $path ]] || fail "$path is still there after removal"
done <"$work/files"
[[ -f $store ]] || fail "the removal took the store"
for state in "${unit_states[@]}"; do
    [[ -e $state ]] || fail "the removal took $state"
done
getent group q58 >/dev/null || fail "the removal took the group q58"
[[ -f $data/notes.txt ]] || fail "the removal took the user's files"

step "apt-get purge: nothing of the package is left"
apt-get purge -y -q "$package" >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log"; fail "apt-get purge failed"; }
[[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || echo not-installed) == \
    not-installed ]] || fail "dpkg still knows $package"
while read -r path; do
    if [[ -d $path ]]; then
        # A directory stays only for another package or for files that are not ours.
        dpkg-query -S "$path" >/dev/null 2>&1 || [[ -n $(ls -A "$path") ]] ||
            fail "the empty directory $path is still there"
    elif [[ -e $path || -L $path ]]; then
        fail "$path is still there"
    fi
done <"$work/files"
[[ ! -e $store_dir ]] || fail "$store_dir is still there"
for state in "${unit_states[@]}"; do
    [[ ! -e $state && ! -L $state ]] || fail "$state is still there"
done
! getent group q58 >/dev/null || fail "the group q58 is still there"
for unit in "${units[@]}"; do
    ! compgen -G "/etc/systemd/system/*.wants/$(basename "$unit")" >/dev/null ||
        fail "$(basename "$unit") is still enabled"
done
[[ -f $data/notes.txt ]] || fail "the purge took the user's files"
echo "package-test: passed"
