# bash completion for vexo: its commands, the options every command takes, flash's files and
# the hidraw nodes for --path.
_vexo() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="list info flash monitor ping send"
  local common="--json --id --path --serial --port --verbose -v --quiet -q --help -h"
  COMPREPLY=()
  case $prev in
    --id | --serial | --port | --count) return 0 ;;
    --log)
      compopt -o filenames 2>/dev/null || true
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --path)
      local nodes
      nodes=$(compgen -G '/dev/hidraw*')
      mapfile -t COMPREPLY < <(compgen -W "$nodes" -- "$cur")
      return 0
      ;;
  esac
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --id | --path | --serial | --port | --count | --log) ((i++)) ;;
      list | info | flash | monitor | ping | send)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done
  if [ -z "$command" ]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands $common --version" -- "$cur")
    return 0
  fi
  case $command in
    flash)
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$common --yes -y --all --each --count --again --log" -- "$cur")
      else
        compopt -o filenames 2>/dev/null || true
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
    *)
      [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "$common" -- "$cur")
      ;;
  esac
  return 0
}
complete -F _vexo vexo
