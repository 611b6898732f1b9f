#!/bin/sh
# The layers point one way: engine/ <- app/ <- scenes/ <- desktop/ <- web/ (the browser
# build runs desktop/'s session). host/ holds the interface the game calls (host/host.h,
# under app/) and the backends that call the game's natives (beside desktop/). A folder
# includes nothing from the folders above it.
cd "$(dirname "$0")/.." || exit 2
status=0
check() {
    folder=$1
    above=$2
    if grep -rnE "#include \"($above)/" "$folder"; then
        echo "$folder/ includes from $above (above it)"
        status=1
    fi
}
check engine 'app|host|scenes|desktop|web'
check app 'scenes|desktop|web'
check host 'scenes|desktop|web'
check scenes 'desktop|web'
check desktop 'web'
exit $status
