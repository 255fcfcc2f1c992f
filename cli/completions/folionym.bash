# folionym.bash - bash completion for the folionym command.
_folionym()
{
    local cur prev cmd
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    cmd=${COMP_WORDS[1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "info suggest rename batch undo --help --version" -- "$cur"))
        return
    fi
    case $prev in
        -s|--strategy) COMPREPLY=($(compgen -W "title first-line date+title" -- "$cur")); return ;;
        -o|--output) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        -j|--jobs) COMPREPLY=($(compgen -W "1 2 4 8 16" -- "$cur")); return ;;
    esac
    local opts
    case $cmd in
        info) opts="--plain --help" ;;
        suggest) opts="-s --strategy --plain --json -0 --null -j --jobs -q --quiet --help" ;;
        rename|batch) opts="-s --strategy --plain -o --output -n --dry-run --json -j --jobs -q --quiet --help" ;;
        undo) opts="--list -n --dry-run -q --quiet --help"; COMPREPLY=($(compgen -W "$opts" -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    elif [ "$cmd" = batch ]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -X '!*.[pP][dD][fF]' -- "$cur") $(compgen -d -- "$cur"))
    fi
}
complete -F _folionym folionym
