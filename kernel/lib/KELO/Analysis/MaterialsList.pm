package KELO::Analysis::MaterialsList;

# The material database: one row per material, read from the installation's
# UtilityFiles/MaterialDatabase.txt. "CalculateMaterial" makes row
# "MaterialRow" (from 0) the current material, filling the object in
# "Material" in place, and lists the database in "TableString" with the
# columns of "ColumnKeys". Run, the object draws a curve of the current
# material (strain-life, cyclic stress-strain or crack growth rate) with
# libTazmeroFatigue.

use strict;
use warnings;

use File::Spec;
use Scalar::Util qw(looks_like_number);

use KELO::Analysis;
use KELO::Class;
use KELO::Analysis::Material;
use KELO::Analysis::StrainLife;

# Every column that can be shown: key, heading, width in twips. The keys are
# the database's own; all but "Group" and "Source" are material properties.
my @COLUMNS = (
    [ MaterialName => 'Material',            2400 ],
    [ Group        => 'Group',               1000 ],
    [ SU           => 'Su (MPa)',            900 ],
    [ SY           => 'Sy (MPa)',            900 ],
    [ E            => 'E (MPa)',             1000 ],
    [ SFP          => "Sf' (MPa)",           900 ],
    [ B            => 'b',                   800 ],
    [ EFP          => "ef'",                 800 ],
    [ C            => 'c',                   800 ],
    [ KP           => "K' (MPa)",            900 ],
    [ NP           => "n'",                  800 ],
    [ G            => 'G (MPa)',             1000 ],
    [ NU           => 'nu',                  700 ],
    [ TFP          => "Tf' (MPa)",           900 ],
    [ B0           => 'b0',                  800 ],
    [ GFP          => "gf'",                 800 ],
    [ C0           => 'c0',                  800 ],
    [ KP90         => "K'90 (MPa)",          1000 ],
    [ SLI          => 'S-N intercept (MPa)', 1300 ],
    [ SLS          => 'S-N slope',           900 ],
    [ CGI          => 'Paris C (m/cycle)',   1300 ],
    [ CGE          => 'Paris m',             800 ],
    [ TSI          => 'dK threshold',        1100 ],
    [ CSI          => 'K critical',          1000 ],
    [ RRATIO       => 'R of da/dN',          900 ],
    [ Source       => 'Source',              4000 ],
);
my %COLUMN = map { $_->[0] => $_ } @COLUMNS;
my @DEFAULT_KEYS = qw(MaterialName Group SU SY E SFP B EFP C KP NP);
my %TEXT_COLUMN  = map { $_ => 1 } qw(MaterialName Group Source);

sub database_file {
    return File::Spec->catfile( $KELO::InstallDir // '', 'UtilityFiles', 'MaterialDatabase.txt' );
}

KELO::Class::declare(
    'KELO::Analysis::MaterialsList',
    isa        => 'KELO::Analysis',
    engine     => [ 'TazmeroFatigue', 'DoMaterial' ],
    properties => [
        KELO::Analysis::StrainLife::fatigue_properties( [ 'StrainLifePlot', 'Strain-Life Curve' ],
            [ 'StressStrainPlot', 'Stress-Strain Curve' ], [ 'dAdNPlot', 'Crack Growth Rate Curve' ] ),
        Material => { Type => 'OBJECT', Label => 'Material',
            Description => 'The current material, an "Analysis::Material"' },
        MaterialRow  => { Type => 'LONG',   Default => 0,  Label => 'Current row (from 0)' },
        TableString  => { Type => 'STRING', Default => '', Description => 'The database as a table' },
        SkippedLines => { Type => 'STRING', Order => 'COLLECTION', Label => 'Skipped database lines',
            Description => 'The database lines left out of the table, each as "line N: reason"' },
        ColumnKeys   => { Type => 'STRING', Order => 'COLLECTION', Default => [@DEFAULT_KEYS] },
        ColumnHeadings => { Type => 'STRING', Order => 'COLLECTION',
            Default => [ map { $COLUMN{$_}[1] } @DEFAULT_KEYS ] },
        ColumnWidths => { Type => 'DOUBLE', Order => 'COLLECTION',
            Default => [ map { $COLUMN{$_}[2] } @DEFAULT_KEYS ] },
        ColumnTemplateDisplayChoices => { Type => 'STRING', Order => 'COLLECTION',
            Default => [ map { $_->[1] } @COLUMNS ] },
        ColumnTemplateLimits => { Type => 'STRING', Order => 'COLLECTION',
            Default => [ map { $_->[0] } @COLUMNS ] },
        KELO::Analysis::dialog_state_properties(),
    ],
    init => sub {
        my ($self) = @_;
        $self->Set( 'Material', $self->ObjectNew( 'PackageName', 'KELO::Analysis::Material' ) );
    },
);

# The parsed database by file: { stamp, rows => [ { key => text } ], skipped => [ text ] }.
my %cache;

# The reason a material line cannot be used, or undef.
sub _row_problem {
    my ( $keys, $cells, $row ) = @_;
    return @$cells . ' cells, not ' . @$keys if @$cells != @$keys;
    for my $key ( grep { !$TEXT_COLUMN{$_} } @$keys ) {
        return "$key '$row->{$key}' is not a number" if length $row->{$key} && !looks_like_number( $row->{$key} );
    }
    return undef;
}

# The database file read: the first line that is not a comment names the
# columns, each further line is one material (tab-separated, UTF-8). A
# material line that cannot be used is skipped, and said in "skipped" as
# "line N: reason", so one bad line costs only its own material. Dies with
# the reason when the file cannot be used at all.
sub load_database {
    my ($file) = @_;
    my @stat = stat $file or die "cannot read the material database $file: $!\n";
    my $stamp = "$stat[9]:$stat[7]";
    return $cache{$file} if $cache{$file} && $cache{$file}{stamp} eq $stamp;
    open my $in, '<:raw', $file or die "cannot read the material database $file: $!\n";
    my ( @keys, @rows, @skipped );
    while ( my $line = <$in> ) {
        $line =~ s/\r?\n\z//;
        next if $line =~ /^#/ || $line !~ /\S/;
        my @cells = split /\t/, $line, -1;
        if ( !@keys ) {
            @keys = @cells;
            my @unknown = grep { !$COLUMN{$_} } @keys;
            die "the material database $file has unknown columns: @unknown\n" if @unknown;
            next;
        }
        my %row;
        @row{@keys} = @cells;
        if ( defined( my $problem = _row_problem( \@keys, \@cells, \%row ) ) ) {
            push @skipped, "line $.: $problem";
            next;
        }
        push @rows, \%row;
    }
    close $in;
    die "the material database $file holds no material" . join( '', map { "; $_" } @skipped ) . "\n"
      unless @rows;
    return $cache{$file} = { stamp => $stamp, rows => \@rows, skipped => \@skipped };
}

sub read_database { return load_database( $_[0] )->{rows} }

# Makes row "MaterialRow" the current material and lists the database in the
# columns of "ColumnKeys". Everything is worked out before anything changes,
# so a failure leaves the object as it was.
sub CalculateMaterial {
    my ($self) = @_;
    my $fail = sub { $self->_fail( 'CalculateMaterial', $_[0], $_[1] ) };
    my $database = eval { load_database( database_file() ) } // $fail->( undef, $@ =~ s/\n\z//r );
    my $rows     = $database->{rows};
    my $row = $self->{_values}{MaterialRow} // 0;
    $fail->( 'MaterialRow', "row $row is not one of the " . @$rows . ' materials (0 to ' . $#$rows . ')' )
      if $row < 0 || $row > $#$rows;
    my $material = $self->{_values}{Material};
    $fail->( 'Material', 'holds no "Analysis::Material"' )
      unless ref $material && $material->isa('KELO::Analysis::Material');

    # Keys the template lacks are dropped; a column that was shown keeps its width.
    my @keys = grep { defined && $COLUMN{$_} } @{ $self->{_values}{ColumnKeys} // [] };
    @keys = @DEFAULT_KEYS unless @keys;
    my %width;
    my @old_headings = @{ $self->{_values}{ColumnHeadings} // [] };
    my @old_widths   = @{ $self->{_values}{ColumnWidths}   // [] };
    for my $i ( 0 .. $#old_headings ) {
        $width{ $old_headings[$i] } = $old_widths[$i] if defined $old_widths[$i] && $old_widths[$i] > 0;
    }
    my @headings = map { $COLUMN{$_}[1] } @keys;
    my @widths   = map { $width{ $COLUMN{$_}[1] } // $COLUMN{$_}[2] } @keys;
    my $table = join "\r\n", map {
        my $r = $_;
        join "\t", map { cell( $r->{$_} ) } @keys
    } @$rows;

    my $chosen = $rows->[$row];
    my $class  = KELO::Class::get( ref $material );
    for my $name ( @{ $class->{order} } ) {
        next if $name eq 'ObjectType' || $name eq 'KELO' || $name eq 'DisplayOrder';
        my $declaration = $class->{declarations}{$name};
        my $text        = $chosen->{$name};
        my $value =
            !defined $text || $text eq '' ? $declaration->{Default}
          : $declaration->{Type} eq 'STRING' ? $text
          :                                    0 + $text;
        $material->Set( $name, $value );
    }
    $self->{_values}{ColumnKeys}     = \@keys;
    $self->{_values}{ColumnHeadings} = \@headings;
    $self->{_values}{ColumnWidths}   = [ map { 0 + $_ } @widths ];
    $self->{_values}{TableString}    = $table;
    $self->{_values}{SkippedLines}   = [ @{ $database->{skipped} } ];
    return $self->_done(1);
}

# A database value as the table shows it: numbers as Perl writes them.
sub cell {
    my ($text) = @_;
    return '' unless defined $text;
    $text =~ s/[\t\r\n]/ /g;
    return $text;
}

1;
