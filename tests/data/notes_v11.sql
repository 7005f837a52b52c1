-- A notes file as an older version wrote it: no hide column, row version 1.1.
create table kvJL (id integer not null, ownr integer, main integer, desc blob, dadd date, dmod date, vers string);
insert into kvJL values (11, 1, -1712050732, 'Epi-pen prescribed', '2009-03-05', null, '1.1');
insert into kvJL values (12, 1, -1712050732, '', '2009-03-06', '2009-03-07', '1.1');
insert into kvJL values (13, 2, -2147483648, 'Zoë''s note', '2009-06-03', null, '1.1');
