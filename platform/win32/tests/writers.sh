# Sourced by the hold's shell tests: the command of one write by the
# kernel's writer (KELO::ReplacedFile), as one perl process, given $stage,
# $kernel and the array $preload (LD_PRELOAD=... in a sanitized build).
#   kernel_write_command FILE TEXT   sets the array `command`
#   one_write WHO FILE TEXT [RUNNER...]
#                                    one write by the writer WHO (below)
kernel_write_command() {
    command=(env "${preload[@]}" TZ_INSTALL="$stage" perl -I "$kernel" -e '
        use KELO::ReplacedFile;
        $KELO::InstallDir = $ENV{TZ_INSTALL};
        my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( $ARGV[0], $ARGV[1] );
        print STDERR "$why\n" unless $ok;
        exit( $ok ? 0 : 1 );' "$1" "$2")
}

# one_write WHO FILE TEXT [RUNNER...]: one whole write of TEXT to FILE by the
# C++ writer through its descriptor (cxx), one that makes its own file by
# name as an analysis run does (named), or the kernel's (kernel), given
# $writer; RUNNER (as USER) runs it as another account.
one_write() {
    local who="$1" file="$2" text="$3"
    shift 3
    case "$who" in
    cxx) "$@" "$writer" write "$file" "$text" ;;
    named) "$@" "$writer" named "$file" "$text" ;;
    kernel)
        kernel_write_command "$file" "$text"
        "$@" "${command[@]}"
        ;;
    esac
}
