# folionym.bash - bash completion for the folionym command: subcommands,
# options and their values (also written --strategy=VALUE), PDF files for
# info, suggest and rename, folders for batch, watch and -o.  Names with spaces,
# quotes or parentheses complete as one word, quoted by readline.

# The word being completed as the shell will read it: an opening quote
# dropped, and outside single quotes each backslash that quotes the next
# character.  The result is in REPLY.
_folionym_dequote()
{
    local s=$1 out='' c i
    case $s in
        \'*) REPLY=${s#\'}; return ;;
        \"*) s=${s#\"} ;;
    esac
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        if [[ $c == \\ ]] && ((i + 1 < ${#s})); then
            i=$((i + 1))
            c=${s:i:1}
        fi
        out+=$c
    done
    REPLY=$out
}

# COMPREPLY from compgen's output, one entry per line (never split at spaces).
_folionym_reply()
{
    mapfile -t COMPREPLY < <(compgen "$@")
}

# Files for the file arguments: PDFs and folders (to walk into, and for
# -r), or folders alone.
_folionym_files()
{
    compopt -o filenames 2>/dev/null
    if [[ $1 == dirs ]]; then
        _folionym_reply -d -- "$2"
    else
        mapfile -t COMPREPLY < <(compgen -f -X '!*.[pP][dD][fF]' -- "$2"; compgen -d -- "$2")
    fi
}

# The values of an option that takes one; false for other options.
_folionym_value()
{
    case $1 in
        -s|--strategy) _folionym_reply -W "title first-line date+title" -- "$2" ;;
        -o|--output) _folionym_files dirs "$2" ;;
        -j|--jobs) _folionym_reply -W "1 2 4 8 16" -- "$2" ;;
        --include|--exclude|--max-length) COMPREPLY=() ;;
        --settle) _folionym_reply -W "1 2 5 10" -- "$2" ;;
        --format) _folionym_reply -W "{title} {first-line} {date} {year} {author} {number} {kind} {stem}" -- "$2" ;;
        *) return 1 ;;
    esac
}

_folionym()
{
    local cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local cmd=${COMP_WORDS[1]}
    COMPREPLY=()
    if ((cword == 1)); then
        _folionym_reply -W "info suggest rename batch watch undo --help --version" -- "$cur"
        return
    fi
    # "--strategy=ti": bash splits at "=" (in COMP_WORDBREAKS) into
    # "--strategy" "=" "ti", and readline replaces only the last word.
    if [[ $cur == = ]]; then
        _folionym_value "$prev" "" && return
    elif [[ $prev == = ]] && ((cword >= 3)); then
        _folionym_dequote "$cur"
        _folionym_value "${COMP_WORDS[cword-2]}" "$REPLY" && return
    elif [[ $cur == --*=* ]]; then
        # "=" is not a word break here: the whole word is replaced.
        local opt=${cur%%=*}
        _folionym_dequote "${cur#*=}"
        if _folionym_value "$opt" "$REPLY"; then
            local i
            for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=$opt=${COMPREPLY[i]}; done
            return
        fi
    fi
    _folionym_dequote "$cur"
    local word=$REPLY
    _folionym_value "$prev" "$word" && return
    local opts
    case $cmd in
        info) opts="--plain --layout --help" ;;
        suggest) opts="-s --strategy --plain --json --tsv -0 --null -j --jobs -q --quiet
                       -r --recursive --include --exclude --format --max-length --help" ;;
        rename|batch) opts="-s --strategy --plain -o --output -n --dry-run --json -j --jobs
                            -q --quiet -r --recursive --include --exclude --format
                            --max-length --help" ;;
        watch) opts="-s --strategy --plain -o --output --json -q --quiet --include --exclude
                     --format --max-length --settle --help" ;;
        undo) opts="--list -n --dry-run -q --quiet --help" ;;
        *) return ;;
    esac
    if [[ $word == -* ]]; then
        _folionym_reply -W "$opts" -- "$word"
    elif [[ $cmd == batch || $cmd == watch ]]; then
        _folionym_files dirs "$word"
    elif [[ $cmd != undo ]]; then
        _folionym_files pdfs "$word"
    fi
}
complete -F _folionym folionym
