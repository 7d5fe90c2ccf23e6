#!/usr/bin/env bash
# Builds the Windows installer and prints its path last:
#   scripts/package-windows.sh [--check]     build/msi/motorlab-<version>-x64.msi
# It installs the nine stations, motorlab-station.exe (the window of an experiment file) and
# motorlab.exe under Program Files\motorlab with the README, a Start-menu folder "motorlab" with
# a shortcut per station named as its desktop entry ("ДВС 8", "ДВС 3b"), motorlab-station among
# the programs that "Open with" offers for a .toml file, and an uninstall entry; a newer version replaces an older one. `msiexec /i FILE /qn`
# installs it silently, `msiexec /x FILE /qn` removes it. --check also installs and removes it
# under Wine, in a Wine prefix of its own, and checks the files and shortcuts.
# Needs scripts/install-deps.sh --windows (the cross compiler, Wine, msitools and wixl).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
check=0
[[ "${1:-}" == --check ]] && check=1

for tool in wixl msibuild x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh --windows" >&2; exit 1; }
done

version="$(sed -n 's/^project(motorlab VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
stations=()
mapfile -t stations < <(sed -n 's/^ *\(motorlab-[0-9a-z]*\)$/\1/p' apps/stations.cmake)

cmake --preset windows >/dev/null
cmake --build --preset windows -j4 >/dev/null
# The shortcuts' names are the catalogue's desktop names, told by its build tool on this system.
host="$root/build/msi/host"
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOTORLAB_BUILD_TESTS=OFF \
  -DMOTORLAB_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build "$host" --target motorlab_station_info >/dev/null
info="$host/apps/motorlab_station_info"

out="$root/build/msi"
apps="$root/build/windows/apps"
msi="$out/motorlab-$version-x64.msi"
wxs="$out/motorlab.wxs"
mkdir -p "$out"
# wixl takes its files by names relative to where it runs: a copy of them here.
rm -rf "$out/files"
mkdir -p "$out/files"
cp "$apps/motorlab.exe" "$apps/motorlab-station.exe" README.md "$out/files/"
for s in "${stations[@]}"; do cp "$apps/$s.exe" "$out/files/"; done

# wixl writes every string that is not ASCII empty: the shortcuts get ASCII placeholders here
# and their Russian names afterwards with msibuild, in the Cyrillic code page.
{
  cat <<HEAD
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="motorlab" Language="1033" Version="$version" Manufacturer="motorlab"
           UpgradeCode="7b0c6a3e-4f2d-4b8e-9a51-2d6c0e8f1a47">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="motorlab $version: engine-model experiment stations"/>
    <MajorUpgrade DowngradeErrorMessage="A newer motorlab is already installed."/>
    <Media Id="1" Cabinet="motorlab.cab" EmbedCab="yes"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="motorlab">
          <Component Id="Runner" Guid="*" Win64="yes">
            <File Id="motorlab.exe" Source="files/motorlab.exe" KeyPath="yes"/>
          </Component>
          <Component Id="ExperimentStation" Guid="*" Win64="yes">
            <File Id="motorlab_station.exe" Source="files/motorlab-station.exe" KeyPath="yes"/>
            <RegistryValue Root="HKLM" Key="Software\Classes\motorlab.experiment" Type="string"
                           Value="motorlab experiment"/>
            <RegistryValue Root="HKLM" Key="Software\Classes\motorlab.experiment\shell\open\command"
                           Type="string" Value="&quot;[INSTALLDIR]motorlab-station.exe&quot; &quot;%1&quot;"/>
            <RegistryValue Root="HKLM" Key="Software\Classes\.toml\OpenWithProgids"
                           Name="motorlab.experiment" Type="string" Value=""/>
          </Component>
          <Component Id="Readme" Guid="*" Win64="yes">
            <File Id="README.md" Source="files/README.md" KeyPath="yes"/>
          </Component>
HEAD
  for s in "${stations[@]}"; do
    id="${s//-/_}"
    cat <<FILE
          <Component Id="$id" Guid="*" Win64="yes">
            <File Id="$id.exe" Source="files/$s.exe" KeyPath="yes"/>
          </Component>
FILE
  done
  cat <<MIDDLE
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Directory Id="MenuFolder" Name="motorlab">
          <Component Id="Shortcuts" Guid="0e5b7c1d-8a4f-4c2e-b6d3-9f1a2e7c4b58" Win64="yes">
MIDDLE
  for s in "${stations[@]}"; do
    id="${s//-/_}"
    echo "            <Shortcut Id=\"sc_$id\" Name=\"$s\" Target=\"[INSTALLDIR]$s.exe\" WorkingDirectory=\"INSTALLDIR\"/>"
  done
  cat <<TAIL
            <RemoveFolder Id="RemoveMenuFolder" On="uninstall"/>
            <RegistryValue Root="HKLM" Key="Software\\motorlab" Name="shortcuts" Type="integer" Value="1" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Everything" Level="1">
      <ComponentRef Id="Runner"/>
      <ComponentRef Id="ExperimentStation"/>
      <ComponentRef Id="Readme"/>
TAIL
  for s in "${stations[@]}"; do echo "      <ComponentRef Id=\"${s//-/_}\"/>"; done
  cat <<END
      <ComponentRef Id="Shortcuts"/>
    </Feature>
  </Product>
</Wix>
END
} >"$wxs"

rm -f "$msi"
(cd "$out" && wixl -a x64 -o "$msi" motorlab.wxs)
codepage="$out/_ForceCodepage.idt"
printf '\r\n\r\n1251\t_ForceCodepage\r\n' >"$codepage"
(cd "$out" && msibuild "$msi" -i _ForceCodepage.idt)
for s in "${stations[@]}"; do
  name="$("$info" "$s" name)"
  msibuild "$msi" -q "UPDATE Shortcut SET Name='${s//-/}|$name' WHERE Shortcut='sc_${s//-/_}'"
done

if [[ $check == 1 ]]; then
  prefix="$out/wineprefix"
  rm -rf "$prefix"
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  wine="$(command -v wine64 || command -v wine)"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wine" msiexec /i "$(winepath -w "$msi" 2>/dev/null)" /qn >/dev/null 2>&1
  wineserver -w
  files="$prefix/drive_c/Program Files/motorlab"
  # The all-users Start menu on Windows; Wine's msiexec puts a per-machine package's shortcuts
  # into the user's own.
  menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/motorlab"
  user_menu="$(echo "$prefix"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs)/motorlab"
  [[ -d "$menu" ]] || menu="$user_menu"
  for s in "${stations[@]}" motorlab motorlab-station; do
    [[ -f "$files/$s.exe" ]] || { echo "FAIL: $s.exe not installed" >&2; exit 1; }
  done
  [[ -f "$files/README.md" ]] || { echo "FAIL: README.md not installed" >&2; exit 1; }
  "$wine" reg query 'HKLM\Software\Classes\motorlab.experiment\shell\open\command' 2>/dev/null |
    grep -q 'motorlab-station.exe" "%1"' || { echo "FAIL: no open command for experiment files" >&2; exit 1; }
  for s in "${stations[@]}"; do
    name="$("$info" "$s" name)"
    [[ -f "$menu/$name.lnk" ]] || { echo "FAIL: no Start-menu shortcut '$name'" >&2; exit 1; }
  done
  "$wine" msiexec /x "$(winepath -w "$msi" 2>/dev/null)" /qn >/dev/null 2>&1
  wineserver -w
  [[ ! -e "$files" ]] || { echo "FAIL: $files is left after removal" >&2; ls -R "$files" >&2; exit 1; }
  [[ ! -e "$menu" ]] || { echo "FAIL: $menu is left after removal" >&2; exit 1; }
  echo "installed and removed under Wine: ${#stations[@]} stations, their shortcuts, the experiment station, the runner"
fi
echo "$msi"
