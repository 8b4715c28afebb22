-- Two tables, then a statement SQLite refuses: nothing of it may remain.
CREATE TABLE first (id INTEGER PRIMARY KEY);
CREATE TABLE second (id INTEGER PRIMARY KEY);
INSERT INTO no_such_table VALUES (1);
CREATE TABLE third (id INTEGER PRIMARY KEY);
