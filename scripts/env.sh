# Shared environment of the build, test and run scripts (sourced, not run).
RUVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export RUVO_ROOT
export RUVO_CACHE=${RUVO_CACHE:-/var/cache/ruvo}
export RUVO_DEPS=$RUVO_CACHE/mingw-i686
export WINEPREFIX=${WINEPREFIX:-$RUVO_CACHE/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml="
export LANG=zh_CN.UTF-8

export RUVO_PYTHON=/usr/bin/python3
unset http_proxy https_proxy ftp_proxy all_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY no_proxy NO_PROXY
