# Sourced by the hold's shell tests: the command of one write by the
# kernel's writer (KELO::ReplacedFile), as one perl process, given $stage,
# $kernel and the array $preload (LD_PRELOAD=... in a sanitized build).
#   kernel_write_command FILE TEXT   sets the array `command`
kernel_write_command() {
    command=(env "${preload[@]}" TZ_INSTALL="$stage" perl -I "$kernel" -e '
        use KELO::ReplacedFile;
        $KELO::InstallDir = $ENV{TZ_INSTALL};
        my ( $ok, $why ) = KELO::ReplacedFile->write_bytes( $ARGV[0], $ARGV[1] );
        print STDERR "$why\n" unless $ok;
        exit( $ok ? 0 : 1 );' "$1" "$2")
}
