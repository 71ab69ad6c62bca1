# bash completion for brenlo-send: options from its --help, steps and their numbers or ways
# from its --list, so that both follow the program that is installed; serial devices as
# brenlo-monitor's completion offers them; files after the options that name one.

declare -F _brenlo_serial_devices >/dev/null || . "${BASH_SOURCE[0]%/*}/brenlo-monitor"

_brenlo_send()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --port)
            COMPREPLY=($(compgen -W 'COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9 COM10 COM11 COM12' -- "$cur"))
            return ;;
        --device)
            if [[ -z $cur || $cur == /dev/* ]]; then
                _brenlo_serial_devices
            elif [[ $cur == */* ]]; then
                _filedir
            fi
            COMPREPLY+=($(compgen -W 'tcp:// rfc2217:// udp:// visca-ip://' -- "$cur"))
            compopt -o nospace
            return ;;
        --settings | --script | --junit | --report)
            _filedir
            return ;;
        --compare)
            _filedir json
            return ;;
        --protocol)
            COMPREPLY=($(compgen -W 'VISCA PELCO-D PELCO-P' -- "$cur"))
            return ;;
        --reply-timeout | --retries | --pace | --tolerance | wait | hex)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1" | sort -u)' -- "$cur"))
        return
    fi

    # --list prints one step per line that starts in the first column, then the protocol
    # ("every", "VISCA", ...); "preset-call 2" and "expect-moved left" are a name and what it
    # takes.
    local list numbers
    list=$("$1" --list 2>/dev/null) || return
    numbers=$(awk -v step="$prev" '/^[^ ]/ && $1 == step && $2 !~ /^(every|VISCA|PELCO-D|PELCO-P)$/ { print $2 }' <<<"$list")
    if [[ -n $numbers ]]; then
        COMPREPLY=($(compgen -W "$numbers" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$(awk '/^[^ ]/ { print $1 }' <<<"$list" | sort -u) hex wait" -- "$cur"))
} &&
    complete -F _brenlo_send brenlo-send
