# Bash completion for zkedit: verbs, options, slots, places, kept versions and the keys
# of get and set. The verbs, options and keys are read from the program's own --help, so
# they are never out of date; the kept versions of a slot from `zkedit history`.
# Installed as share/bash-completion/completions/zkedit.

# _zkedit_versions ZKEDIT PLACE SLOT: the stamps of the slot's kept versions.
_zkedit_versions() {
    "$1" history ${2:+"$2"} "$3" 2>/dev/null | awk '$2 ~ /^[0-9]+-[0-9]+\.[0-9]+$/ { print $2 }'
}

# _zkedit_keys ZKEDIT [all]: the keys of get and set (with all: those whose value is
# all), from the program's own list of them in `get --help`: a line a kind of value, its
# keys before the note, N or K standing for a range that the note ("N 1-9") or the key
# ("items.K (K 0-15)") gives.
_zkedit_keys() {
    "$1" get --help 2>/dev/null | awk -v only="${2-}" '
        /^Prints the value of KEY:/ { on = 1; next }
        on && !/^  [a-z]/ { exit }
        on {
            split($0, part, /   +/)
            if (match(part[2], /^[A-Z] [0-9]+-[0-9]+/)) range(substr(part[2], RSTART, RLENGTH))
            if (only == "all" && part[2] !~ /^all of them/) next
            n = split(part[1], keys, /, */)
            for (i = 1; i <= n; i++) {
                key = keys[i]
                gsub(/^ +| +$/, "", key)
                if (match(key, / \([A-Z] [0-9]+-[0-9]+\)$/)) {
                    range(substr(key, RSTART + 2, RLENGTH - 3))
                    key = substr(key, 1, RSTART - 1)
                }
                if (!match(key, /\.[A-Z](\.|$)/)) { print key; continue }
                letter = substr(key, RSTART + 1, 1)
                for (v = lo[letter]; v <= hi[letter]; v++)
                    print substr(key, 1, RSTART) v substr(key, RSTART + 2)
            }
        }
        function range(text,   a) { split(text, a, /[ -]/); lo[a[1]] = a[2] + 0; hi[a[1]] = a[3] + 0 }'
}

_zkedit() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n := || return
    else
        words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    local cmd=${words[0]} name=${words[0]##*/}
    local verbs
    verbs=$("$cmd" --help 2>/dev/null | awk -v p="$name" '$1 == p && $2 ~ /^[a-z-]+$/ { print $2 }')

    # The verb, if the first word is one.
    local verb= w
    for w in $verbs; do [[ ${words[1]-} == "$w" ]] && verb=$w; done

    case $prev in
        --script | --shot-dir)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --partition | --disk | --scale | --ems-pages | --conv-kb)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        local options
        options=$("$cmd" ${verb:+"$verb"} --help 2>/dev/null | grep -o -- '^  --[a-z-]*' | tr -d ' ')
        [[ -n $verb ]] && options+=" --partition --disk --help"
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # The operands typed so far after the verb, and the PLACE among them: the first that
    # names a folder or a file and is no slot.
    local place= operands=() i start=1
    [[ -n $verb ]] && start=2
    for ((i = start; i < cword; i++)); do
        w=${words[i]}
        case $w in
            --script | --shot-dir | --partition | --disk | --scale | --ems-pages | --conv-kb) ((i++)); continue ;;
            -*) continue ;;
        esac
        operands+=("$w")
        if [[ -z $place && ! $w =~ ^[0-9]$ && -e ${w%%::*} && ! ${w##*/} =~ ^[Ss][Aa][Vv][Ee][0-9]\.[Zz][Kk][Nn]$ ]]; then
            place=$w
        fi
    done

    # SLOT@VERSION: the kept versions of that slot.
    if [[ $cur == *@* && ( $verb == copy || $verb == diff ) ]]; then
        local base=${cur%@*} where=$place slot=${cur%@*} stamps
        # IMAGE::FOLDER/SAVE1.ZKN: the slot of the folder IMAGE::FOLDER (IMAGE alone
        # for IMAGE::SAVE1.ZKN).
        if [[ $base == *::* ]]; then
            slot=${base##*[/\\:]}
            where=${base%"$slot"}
            if [[ $where == *:: ]]; then
                where=${where%::}
            elif [[ $where != *::[/\\] ]]; then
                where=${where%[/\\]}
            fi
        fi
        stamps=$(_zkedit_versions "$cmd" "$where" "$slot")
        COMPREPLY=($(compgen -P "$base@" -W "$stamps" -- "${cur##*@}"))
        # Readline completes the word after the last ':' only.
        declare -F __ltrim_colon_completions >/dev/null && __ltrim_colon_completions "$cur"
        return
    fi
    # restore [PLACE] SLOT VERSION: after a slot, its kept versions.
    if [[ $verb == restore && ${#operands[@]} -gt 0 && ( $prev =~ ^[0-9]$ || ${prev##*/} =~ ^[Ss][Aa][Vv][Ee][0-9]\.[Zz][Kk][Nn]$ ) ]]; then
        COMPREPLY=($(compgen -W "$(_zkedit_versions "$cmd" "$place" "$prev")" -- "$cur"))
        return
    fi

    # get and set: after the SLOT, the keys (set: KEY=, then after = the switches' value).
    if [[ $verb == get || $verb == set ]]; then
        local slot_given= key_given=
        for w in "${operands[@]}"; do
            if [[ -n $slot_given ]]; then
                key_given=1
            elif [[ $w =~ ^[0-9]$ || ${w##*/} =~ ^[Ss][Aa][Vv][Ee][0-9]\.[Zz][Kk][Nn]$ ]]; then
                slot_given=1
            fi
        done
        if [[ -n $slot_given ]]; then
            [[ $verb == get && -n $key_given ]] && return
            if [[ $verb == get ]]; then
                COMPREPLY=($(compgen -W "$(_zkedit_keys "$cmd")" -- "$cur"))
            elif [[ $cur == *=* ]]; then
                # Readline puts back only what follows the '=' when '=' breaks words.
                local key=${cur%%=*} prefix=
                [[ $COMP_WORDBREAKS != *=* ]] && prefix=$key=
                if _zkedit_keys "$cmd" all | grep -qxF -- "$key"; then
                    COMPREPLY=($(compgen -P "$prefix" -W "all" -- "${cur#*=}"))
                fi
            else
                COMPREPLY=($(compgen -S = -W "$(_zkedit_keys "$cmd")" -- "$cur"))
                compopt -o nospace 2>/dev/null
            fi
            return
        fi
    fi

    compopt -o filenames 2>/dev/null
    if [[ -z $verb && $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$verbs" -- "$cur") $(compgen -f -- "$cur"))
    elif [[ -z $verb || $verb == list ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    else
        # A slot of the place, or a place (or a slot file of another one).
        COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$cur") $(compgen -f -- "$cur"))
    fi
}
complete -F _zkedit zkedit
