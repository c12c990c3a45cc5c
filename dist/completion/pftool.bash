# bash completion for pftool(1)

_pftool()
{
    local cur prev words cword
    _init_completion -n = || return

    local commands="show check summary report"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            show | check | summary | report)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    # After "--" only files and folders.
    for ((i++; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir pf
            return
        fi
    done

    case $prev in
        --jobs)
            COMPREPLY=($(compgen -W "1 2 4 8 $(nproc 2>/dev/null)" -- "$cur"))
            return
            ;;
        --template)
            _filedir xltx
            return
            ;;
        --xlsx)
            _filedir xlsx
            return
            ;;
        -o)
            case $command in
                summary) _filedir '@(csv|xlsx)' ;;
                report) _filedir pdf ;;  # or a folder
            esac
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options
        case $command in
            show) options="--compact" ;;
            check) options="--json --jobs" ;;
            summary) options="-o --jobs" ;;
            report) options="-o --xlsx --template --jobs" ;;
        esac
        COMPREPLY=($(compgen -W "$options --help --" -- "$cur"))
        return
    fi

    _filedir pf  # folders too, which _filedir always offers
} &&
    complete -F _pftool pftool
