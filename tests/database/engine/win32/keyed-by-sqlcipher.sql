PRAGMA key = 'pässwörd';
CREATE TABLE teams (id INTEGER PRIMARY KEY, name TEXT, founded DATETIME);
INSERT INTO teams (id, name, founded) VALUES (1, 'Zürich', 3653.5), (2, 'Málaga', 7000.25);
