package KELO::Runs;

# The runs of work that write data files and read channels: a script, an
# analysis's run, a dialog's save. The program begins a run around each piece
# of work; the files a run begins are its own, and only that run (or one
# around it) finishes or drops them, and a read refused while it works counts
# against it alone. A script's form timer writing a file across its calls
# is thereby safe from an analysis, a save or another script that runs
# meanwhile, and its refused read fails none of them.
#
# Runs nest: a script run by another script, an analysis a script runs. Run 0
# holds every other one; work outside any run is its work. The program
# switches to another run while a script's procedure runs for its form (the
# procedure goes on with what its script began) and back after.

use strict;
use warnings;

use Cwd ();
use File::Spec;

# The run whose work the kernel does now.
my $current = 0;
# Every run's parent; run 0 has none.
my %parent_of = ( 0 => undef );
# Runs whose work returned while what they began may still be written: a
# script whose forms can still call it. Their files are finished when
# their writers go.
my %left;
# Runs of scripts: a file such a run writes lives with the channels that
# write it, and is finished when the last of them goes.
my %with_writers;
# What each run keeps of its own (refused reads), dropped when it ends.
my %own;
# The files each run was asked to write and did not (a write that failed or
# was refused, told to the user then), in the order met. A run that ends
# gives them to the run around it: a script fails for a file an analysis or
# a save it ran did not write, and for one its own channels let go of
# before its end.
my %unwritten;
my $last = 0;

sub current { return $current }

sub known { return defined $_[0] && exists $parent_of{ $_[0] } }

# A new run inside the current one, which it becomes; its number.
sub begin {
    my $run = ++$last;
    $parent_of{$run} = $current;
    $current = $run;
    return $run;
}

# Makes the run current again (a procedure of the script that began it runs);
# false for a run that has ended.
sub enter {
    my ($run) = @_;
    return 0 unless known($run);
    $current = $run;
    return 1;
}

# True when $run is $inner or $inner was begun within it.
sub holds {
    my ( $run, $inner ) = @_;
    for ( my $r = $inner ; defined $r ; $r = $parent_of{$r} ) {
        return 1 if $r == $run;
    }
    return 0;
}

# True when $run holds $inner and no run between them was left, $inner
# included: a script run by another whose forms may still call it finishes
# what it began itself, when its writers go.
sub holds_active {
    my ( $run, $inner ) = @_;
    for ( my $r = $inner ; defined $r ; $r = $parent_of{$r} ) {
        return 1 if $r == $run;
        return 0 if $left{$r};
    }
    return 0;
}

# Ends the current run; the one around it becomes current and takes what the
# ended one began within it. Answers (ended run, its parent); nothing for run 0.
sub end {
    my $run = $current;
    return unless $run;
    my $parent = $parent_of{$run};
    $parent_of{$_} = $parent for grep { defined $parent_of{$_} && $parent_of{$_} == $run } keys %parent_of;
    delete $parent_of{$run};
    my $missed = delete $unwritten{$run};
    push @{ $unwritten{$parent} }, @$missed if $missed && $parent;
    delete $left{$run};
    delete $with_writers{$run};
    delete $own{$run};
    $current = $parent;
    return ( $run, $parent );
}

# The current run's work returned, but what it began may still be written:
# the run around it becomes current, and this one waits to be entered again
# or ended.
sub leave {
    return unless $current;
    $left{$current} = 1;
    $current = $parent_of{$current};
}

sub is_left { return $left{ $_[0] // 0 } }

# The files of $run live with their channels (a script's run).
sub keep_with_writers {
    my ($run) = @_;
    return 0 unless $run && known($run);
    $with_writers{$run} = 1;
    return 1;
}

# True when a file of $run is finished as soon as no channel writes it.
sub lives_with_writers {
    my $run = $_[0] // 0;
    return $left{$run} || $with_writers{$run};
}

# The current run's own record, for bookkeeping that must not mix runs.
sub own { return $own{$current} //= {} }

# The file at $path was not written by $run (the current run when not
# given, or when $run has ended): work outside every run (run 0, a
# dialog's) has nobody to fail.
sub note_unwritten {
    my ( $path, $run ) = @_;
    $run = $current unless known($run);
    push @{ $unwritten{$run} }, _spelt($path) if $run;
}

# The file at $path was written whole after all (a script that tries again
# once the file is no longer in use): the failures of it that the current
# run and the runs around it noted are over.
sub note_written {
    my ($path) = @_;
    my $file = _spelt($path);
    for ( my $run = $current ; $run ; $run = $parent_of{$run} ) {
        my $missed = $unwritten{$run} or next;
        @$missed = grep { $_ ne $file } @$missed;
        delete $unwritten{$run} unless @$missed;
    }
}

# The files the current run, and the runs ended within it, did not write.
sub unwritten { return @{ $unwritten{$current} // [] } }

# One spelling of a path for the record, so that "out.quf", "./out.quf" and
# "sub/../out.quf" are one file: the deepest folder of it that exists, as
# the file system resolves it, and the rest of the path.
sub _spelt {
    my $path = File::Spec->rel2abs( $_[0] );
    my ( $volume, $folders, $name ) = File::Spec->splitpath($path);
    my @parts = File::Spec->splitdir($folders);
    for ( my $n = @parts ; $n >= 1 ; --$n ) {
        my $prefix = File::Spec->catpath( $volume, File::Spec->catdir( @parts[ 0 .. $n - 1 ] ), '' );
        next unless length $prefix && -d $prefix;
        my $real = Cwd::abs_path($prefix) // next;
        return File::Spec->canonpath( File::Spec->catfile( $real, @parts[ $n .. $#parts ], $name ) );
    }
    return File::Spec->canonpath($path);
}

1;
