-- A journal file as an older version wrote it: no hide column, row version 1.1, no immu table.
create table main (id integer primary key not null, ownr integer, clas integer, desc blob, evnt boolean, priv boolean, dunk boolean, sdat date, edat date, dadd date, dmod date, vers string);
create table clas (id integer primary key not null, name string, ownr integer, dadd date, dmod date, vers string);
insert into clas values (1, 'Growth Tracking', 0, '2009-02-01', null, '1.0');
insert into main values (-1712050732, 1, 3, 'Peanut allergy found', 1, 0, 1, '2009-03-04', '2009-03-20', '2009-03-04', '2009-04-01', '1.1');
insert into main values (2147483647, 1, 0, 'Ongoing physio', 1, 1, 0, '2009-05-01', '9999-01-01', '2009-05-01', null, '1.1');
insert into main values (-2147483648, 2, 7, 'Née à Montréal, 007', 0, 0, 0, '1970-01-01', null, '2009-06-02', null, '1.1');
insert into main values (5, 2, 0, null, null, null, null, null, null, null, null, '1.1');
