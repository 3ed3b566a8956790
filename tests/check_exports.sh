#!/bin/sh
# Checks that each plug-in exports REALPluginMain alone and, on Windows, imports only system DLLs.
set -u
status=0
for lib in "$@"; do
  case "$lib" in
    *.dll)
      dump=$(i686-w64-mingw32-objdump -p "$lib") || { echo "cannot read $lib"; exit 1; }
      exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR>1 && NF {print $NF}')
      imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print toupper($3)}')
      for dll in $imports; do
        case "$dll" in
          KERNEL32.DLL|USER32.DLL|GDI32.DLL|MSVCRT.DLL|ADVAPI32.DLL|API-MS-WIN-*) ;;
          *) echo "$lib imports $dll, which is not a system DLL"; status=1 ;;
        esac
      done ;;
    *)
      exports=$(nm -D --defined-only "$lib" | awk '{print $NF}') ;;
  esac
  if [ "$(printf '%s\n' "$exports" | sort -u | tr '\n' ' ')" != "REALPluginMain " ]; then
    echo "$lib exports: $(printf '%s ' $exports)(expected REALPluginMain alone)"
    status=1
  fi
done
[ $status -eq 0 ] && echo "exports and imports as expected: $*"
exit $status
