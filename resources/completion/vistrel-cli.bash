# bash completion for vistrel-cli                                     -*- shell-script -*-

_vistrel_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local global_opts="--home --data --yes --quiet --help --version"
    local commands="changes compact crawl download export filter item items keys publish refresh rules settings shop shops version watch"

    # Values of the options that take one.
    case $prev in
        --home | --data)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "tb5 tb4 paipai" -- "$cur"))
            return
            ;;
        --out)
            COMPREPLY=($(compgen -f -X '!*.[cC][sS][vV]' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
        --tasks)
            COMPREPLY=($(compgen -f -X '!*.[jJ][sS][oO][nN]' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
        --file)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --target-folder)
            COMPREPLY=($(compgen -W "wine" -- "$cur"))
            return
            ;;
        --threads)
            COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur"))
            return
            ;;
        --mode)
            COMPREPLY=($(compgen -W "now warehouse at=" -- "$cur"))
            return
            ;;
        --shop | --keyword | --from | --to | --tag | --ids | --appkey | --nick | --priority | --since | \
            --expires)
            return
            ;;
    esac

    # The command and its sub-command are the first words that are neither options nor their
    # values.
    local i word command="" sub="" args=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --home | --data | --format | --out | --tasks | --target-folder | --threads | --shop | \
                --keyword | --from | --to | --tag | --appkey | --nick | --priority | --since | \
                --mode | --expires | --file)
                ((i++))
                ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                elif [[ -z $sub ]]; then
                    sub=$word
                else
                    ((args++))
                fi
                ;;
        esac
    done

    local words="" opts="--help"
    case $command in
        "")
            words=$commands
            opts=$global_opts
            ;;
        settings)
            case $sub in
                "") words="list get set" ;;
                get | set)
                    ((args == 0)) && words="ImageItemPath ImageDescPath AppKeyGetMaxErr
                        MaxReGetAppKeyCount ReGetDescDiff"
                    ;;
            esac
            ;;
        keys)
            case $sub in
                "") words="list add delete reset" ;;
                list) opts="--help --json" ;;
                add) opts="--help --appkey --nick --priority" ;;
                delete) opts="--help --id" ;;
            esac
            ;;
        shops)
            case $sub in
                "") words="add list remove" ;;
                add) opts="--help --appkey --expires --shop" ;;
                list) opts="--help --json" ;;
            esac
            ;;
        publish)
            opts="--help --shop --ids --tag --mode --check --again --json --threads"
            ;;
        item)
            [[ -z $sub ]] && words="get"
            ;;
        items)
            case $sub in
                "") words="list" ;;
                list) opts="--help --tag --json" ;;
            esac
            ;;
        rules)
            case $sub in
                "") words="show set flag add-desc-rule add-title-rule remove-desc-rule
                        remove-title-rule" ;;
                show) opts="--help --json" ;;
                set)
                    ((args == 0)) && words="Nick AdjustPriceType AdjustPriceCount
                        AdjustPriceRate ChgCount BeginTitleAdd EndTitleAdd BeginAddDesc EndAddDesc"
                    ;;
                flag)
                    if ((args == 0)); then
                        words="foMapFiler foFuwuServerFiler foDelWangWang foChgWangWang
                            foDelItemLink foDelItemLinkOnly foLoadItemImg foLoadPropImg
                            foLoadDecsImag foRegExList foDelNoFindImg foAdjustPrice foChgCount
                            foBeginTitleAdd foEndTitleAdd foRegExTitleKey foBeginAddDesc
                            foOnlyExpTbPic foAutoZipPic foEndAddDesc"
                    elif ((args == 1)); then
                        words="on off"
                    fi
                    ;;
            esac
            ;;
        compact)
            opts="--help --when-worth-it"
            ;;
        crawl)
            opts="--help --shop --keyword --from --to --json"
            ;;
        download)
            opts="--help --tasks --shop --keyword --from --to --threads --tag --no-item-pictures
                --no-desc-pictures --only-new --no-pipeline"
            ;;
        refresh)
            opts="--help --shop --tag --ids --threads --no-item-pictures --no-desc-pictures"
            ;;
        changes)
            opts="--help --since --ids --json"
            ;;
        watch)
            opts="--help --file --threads --wait"
            ;;
        export)
            opts="--help --format --out --target-folder --zip --workers --tag --ids --all"
            ;;
        filter)
            if [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -f -X '!*.[hH][tT][mM]*' -- "$cur")
                    $(compgen -d -- "$cur"))
                return
            fi
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$words" -- "$cur"))
    fi
}

complete -F _vistrel_cli vistrel-cli
