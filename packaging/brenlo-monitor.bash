# bash completion for brenlo-monitor: options from its --help.

_brenlo_monitor()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --device)
            [[ -z $cur ]] && cur=/dev/tty
            _filedir
            return ;;
        --baud)
            COMPREPLY=($(compgen -W '1200 2400 4800 9600 19200 38400 57600 115200' -- "$cur"))
            return ;;
        --listen)
            COMPREPLY=($(compgen -W 'tcp: rfc2217: udp: visca-ip:' -- "$cur"))
            compopt -o nospace
            return ;;
        --bind)
            COMPREPLY=($(compgen -W '127.0.0.1 ::1 0.0.0.0 ::' -- "$cur"))
            return ;;
        --answer-error)
            COMPREPLY=($(compgen -W '01 02 03 04 05 41' -- "$cur"))
            return ;;
        --answer-delay|--move-time)
            return ;;
        --stuck)
            COMPREPLY=($(compgen -W 'pan tilt zoom focus' -- "$cur"))
            return ;;
        --camera-report)
            _filedir json
            return ;;
    esac

    COMPREPLY=($(compgen -W '$(_parse_help "$1" | sort -u)' -- "$cur"))
} &&
    complete -F _brenlo_monitor brenlo-monitor
