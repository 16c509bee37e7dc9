-- The layout of the game database. Row readers take values by position from
-- `select *` rows, so the column order of Niveles, RewardsUser and
-- ProductosTienda matters. Every column compared with a number is INTEGER, so
-- that both the quoted '1' and the bare 1 of the game's statements match.
PRAGMA foreign_keys = OFF;
BEGIN;

-- The question bank: one question per level of an activity.
CREATE TABLE TablaActividades (
  id             INTEGER PRIMARY KEY,
  Actividad      INTEGER NOT NULL,
  NivelActividad INTEGER NOT NULL,
  Pregunta       TEXT    NOT NULL,
  Respuesta      INTEGER NOT NULL,  -- number of the figure that answers it, 1 to 9
  Badges         INTEGER NOT NULL DEFAULT 0,  -- badge picture shown when solved, 0 = none
  Dibujo         TEXT    NOT NULL DEFAULT '',  -- things to count beside the text: 'manzana:3'; '' = none
  Pista          TEXT    NOT NULL DEFAULT ''   -- said after a first miss; '' = the activity's hint
);

-- The activities, by number (TablaActividades.Actividad): the name and picture
-- shown where a child chooses one, and the hint for its questions that have none.
CREATE TABLE Actividades (
  id     INTEGER PRIMARY KEY,
  Nombre TEXT NOT NULL,
  Dibujo TEXT NOT NULL DEFAULT '',  -- a picture of assets/art, by name without .svg
  Pista  TEXT NOT NULL DEFAULT ''
);

-- Level progress: (key, Actividad, Estrellas, Nivel, Estado, Record), in this order.
CREATE TABLE Niveles (
  id        INTEGER PRIMARY KEY,
  Actividad INTEGER NOT NULL,
  Estrellas INTEGER NOT NULL DEFAULT 0,  -- 0 to 3
  Nivel     INTEGER NOT NULL,
  Estado    INTEGER NOT NULL DEFAULT 0,  -- 0 = locked, otherwise playable
  Record    INTEGER NOT NULL DEFAULT 0   -- score of the last correct answer
);

-- Badges: (id, Nombre, Descripcion, Imagen, Estado), in this order.
CREATE TABLE RewardsUser (
  id          INTEGER PRIMARY KEY,
  Nombre      TEXT    NOT NULL,
  Descripcion TEXT    NOT NULL,
  Imagen      INTEGER NOT NULL,           -- badge picture number
  Estado      INTEGER NOT NULL DEFAULT 0  -- 0 = not yet earned, 1 = earned
);

-- The store's avatars: (id, Nombre, Precio, EstadoProducto), in this order.
CREATE TABLE ProductosTienda (
  id             INTEGER PRIMARY KEY,  -- from 1; the avatar number is id - 1
  Nombre         TEXT    NOT NULL,
  Precio         INTEGER NOT NULL,
  EstadoProducto INTEGER NOT NULL DEFAULT 0  -- 1 = bought
);

-- Which content the question bank holds: Version grows with every packaged
-- content update; Propia = 1 once a teacher has imported questions of their own,
-- which packaged updates then leave alone. One row, id 1.
CREATE TABLE Contenido (
  id      INTEGER PRIMARY KEY CHECK (id = 1),
  Version INTEGER NOT NULL DEFAULT 0,
  Propia  INTEGER NOT NULL DEFAULT 0
);

-- Every answer a child gave, for the teacher.
CREATE TABLE Respuestas (
  id        INTEGER PRIMARY KEY,
  Momento   TEXT    NOT NULL,  -- UTC, ISO 8601 (2026-03-01T09:30:00Z)
  Perfil    TEXT    NOT NULL,
  Actividad INTEGER NOT NULL,
  Nivel     INTEGER NOT NULL,
  Pregunta  TEXT    NOT NULL,
  Figura    INTEGER NOT NULL,  -- the figure placed
  Correcta  INTEGER NOT NULL   -- 1 = right, 0 = wrong
);

-- Each child's review list: a question missed at the first try, kept whole, until
-- it has been answered right at the first try on two different days.
CREATE TABLE Repaso (
  id            INTEGER PRIMARY KEY,
  Actividad     INTEGER NOT NULL,
  Pregunta      TEXT    NOT NULL,
  Respuesta     INTEGER NOT NULL,
  Dibujo        TEXT    NOT NULL DEFAULT '',
  Pista         TEXT    NOT NULL DEFAULT '',
  DiasBien      INTEGER NOT NULL DEFAULT 0,   -- days right at the first try since it joined
  UltimoDiaBien TEXT    NOT NULL DEFAULT '',  -- the last of them, YYYY-MM-DD
  UNIQUE (Actividad, Pregunta, Respuesta)
);

-- What the game's layout steps have added since: a player's older file gets them
-- step by step, a new copy of this file has them all. The version below is the
-- number of the last step.
CREATE INDEX RespuestasPorNivel ON Respuestas (Actividad, Nivel, Correcta);

-- At a school's table: the child of the school this file is (none elsewhere), and
-- what they did that the school server does not have yet. Fusionando is 1 while
-- progress from other tables is merged in, which is no news for the server.
CREATE TABLE EscuelaAlumno (
  id         INTEGER PRIMARY KEY CHECK (id = 1),
  Alumno     INTEGER NOT NULL,  -- the child's number on the school server
  Fusionando INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE Bandeja (
  id      INTEGER PRIMARY KEY AUTOINCREMENT,  -- the record's number at this table, never reused
  Tipo    TEXT    NOT NULL,  -- respuesta, nivel, medalla or avatar
  Datos   TEXT    NOT NULL,  -- the record as JSON
  Enviado INTEGER NOT NULL DEFAULT 0  -- 1 once the server has it
);
CREATE INDEX BandejaPorEnviar ON Bandeja (Enviado, id);
CREATE TRIGGER BandejaRespuesta AFTER INSERT ON Respuestas
WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 BEGIN
  INSERT INTO Bandeja (Tipo, Datos) VALUES ('respuesta', json_object('momento', NEW.Momento,
    'actividad', NEW.Actividad, 'nivel', NEW.Nivel, 'pregunta', NEW.Pregunta, 'figura', NEW.Figura,
    'correcta', json(CASE WHEN NEW.Correcta <> 0 THEN 'true' ELSE 'false' END)));
END;
CREATE TRIGGER BandejaNivel AFTER UPDATE OF Estrellas, Estado, Record ON Niveles
WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 AND (NEW.Estrellas <> OLD.Estrellas
  OR NEW.Record <> OLD.Record OR (NEW.Estado <> 0) <> (OLD.Estado <> 0)) BEGIN
  INSERT INTO Bandeja (Tipo, Datos) VALUES ('nivel', json_object(
    'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'actividad', NEW.Actividad,
    'nivel', (SELECT count(*) FROM Niveles n WHERE n.Actividad = NEW.Actividad AND n.Nivel <= NEW.Nivel),
    'estrellas', NEW.Estrellas, 'record', NEW.Record,
    'abierto', json(CASE WHEN NEW.Estado <> 0 THEN 'true' ELSE 'false' END)));
END;
CREATE TRIGGER BandejaMedalla AFTER UPDATE OF Estado ON RewardsUser
WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 AND NEW.Estado = 1 AND OLD.Estado <> 1 BEGIN
  INSERT INTO Bandeja (Tipo, Datos) VALUES ('medalla', json_object(
    'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'nombre', NEW.Nombre));
END;
CREATE TRIGGER BandejaAvatar AFTER UPDATE OF EstadoProducto ON ProductosTienda
WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 AND NEW.EstadoProducto = 1 AND OLD.EstadoProducto <> 1 BEGIN
  INSERT INTO Bandeja (Tipo, Datos) VALUES ('avatar', json_object(
    'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'nombre', NEW.Nombre));
END;
PRAGMA user_version = 4;

COMMIT;
