# bash completion for folianth-cli
_folianth_cli() {
    local cur prev
    _init_completion -n = || return

    case $prev in
        -o|--output)
            _filedir pdf # folders are offered too, for --separate
            return ;;
        --folder)
            _filedir -d
            return ;;
        -p|--paper)
            COMPREPLY=($(compgen -W 'picture a4 a3' -- "$cur"))
            return ;;
        --sort)
            COMPREPLY=($(compgen -W 'name size date natural' -- "$cur"))
            return ;;
        --key-length)
            COMPREPLY=($(compgen -W '40 128' -- "$cur"))
            return ;;
        --metafiles)
            COMPREPLY=($(compgen -W 'raster vector' -- "$cur"))
            return ;;
        --sheet-dpi)
            COMPREPLY=($(compgen -W '72 150 300 600 original' -- "$cur"))
            return ;;
        --types|--permissions)
            local all
            [[ $prev == --types ]] && all='jpg bmp emf wmf' ||
                all='print modify copy annotate print-high fill extract assemble'
            local prefix=${cur%"${cur##*,}"}
            COMPREPLY=($(compgen -P "$prefix" -W "$all" -- "${cur##*,}"))
            compopt -o nospace
            return ;;
        --user-password-file|--owner-password-file)
            _filedir
            return ;;
        --user-password|--owner-password|--title|--author|--subject|--keywords)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        return
    fi
    _filedir '@(jpg|JPG|jpeg|JPEG|jpe|JPE|jfif|JFIF|bmp|BMP|emf|EMF|wmf|WMF)'
} && complete -F _folianth_cli folianth-cli
