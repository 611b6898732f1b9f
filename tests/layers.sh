#!/bin/sh
# The layers point one way: engine/ <- app/ <- scenes/ <- desktop/ <- web/ and phone/ (the
# browser build and the phone library run desktop/'s session; neither includes the other).
# host/ holds the backends, which implement the host interface the game calls (app/Host.h)
# and call the game's natives; they stand beside scenes/, above app/. A folder includes
# nothing from the folders above it.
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
check engine 'app|host|scenes|desktop|web|phone'
check app 'host|scenes|desktop|web|phone'
check host 'scenes|desktop|web|phone'
check scenes 'desktop|web|phone'
check desktop 'web|phone'
check web 'phone'
check phone 'web'
exit $status
