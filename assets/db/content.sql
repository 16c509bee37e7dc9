-- SPDX-License-Identifier: CC-BY-SA-4.0
-- The shipped content: the questions of activity 1, one level row per question
-- (level 1 playable, the others locked, no stars), the badges and the avatars.
-- A correct answer earns 50 points per heart left, 150 at best.
BEGIN;

-- Counting first, then small sums and differences, then everyday numbers.
-- Respuesta is the number of the figure to place; Badges the badge (RewardsUser id) the
-- question gives the first time it is won, or 0.
INSERT INTO TablaActividades (id, Actividad, NivelActividad, Pregunta, Respuesta, Badges) VALUES
  (1,  1, 1,  '¿Cuántas patas tiene un perro?',        4, 0),
  (2,  1, 2,  '¿Cuántas colas tiene un gato?',         1, 0),
  (3,  1, 3,  '¿Cuántas ruedas tiene una bicicleta?',  2, 0),
  (4,  1, 4,  '¿Cuántos dedos tienes en una mano?',    5, 0),
  (5,  1, 5,  '¿Cuántos lados tiene un triángulo?',    3, 0),
  (6,  1, 6,  '¿Cuánto es dos más cuatro?',            6, 0),
  (7,  1, 7,  '¿Cuántos días tiene una semana?',       7, 0),
  (8,  1, 8,  '¿Cuántas patas tiene una araña?',       8, 3),
  (9,  1, 9,  '¿Cuánto es cinco más cuatro?',          9, 0),
  (10, 1, 10, '¿Cuántas luces tiene un semáforo?',     3, 0),
  (11, 1, 11, '¿Cuánto es siete menos cinco?',         2, 0),
  (12, 1, 12, '¿Cuántas estaciones tiene el año?',     4, 0),
  (13, 1, 13, '¿Cuánto es cuatro más cuatro?',         8, 0),
  (14, 1, 14, '¿Cuánto es diez menos nueve?',          1, 0),
  (15, 1, 15, '¿Cuántos colores tiene el arcoíris?',   7, 0);

INSERT INTO Niveles (id, Actividad, Estrellas, Nivel, Estado, Record) VALUES
  (1,  1, 0, 1,  1, 0),
  (2,  1, 0, 2,  0, 0),
  (3,  1, 0, 3,  0, 0),
  (4,  1, 0, 4,  0, 0),
  (5,  1, 0, 5,  0, 0),
  (6,  1, 0, 6,  0, 0),
  (7,  1, 0, 7,  0, 0),
  (8,  1, 0, 8,  0, 0),
  (9,  1, 0, 9,  0, 0),
  (10, 1, 0, 10, 0, 0),
  (11, 1, 0, 11, 0, 0),
  (12, 1, 0, 12, 0, 0),
  (13, 1, 0, 13, 0, 0),
  (14, 1, 0, 14, 0, 0),
  (15, 1, 0, 15, 0, 0);

-- Badge 1: first answer; 2: third answer; 4, 6, 8: a star on a quarter, three
-- quarters and all of the levels; 5, 7, 9: three stars on as many. Badge 3 is
-- not granted by the game's rules.
INSERT INTO RewardsUser (id, Nombre, Descripcion, Imagen, Estado) VALUES
  (1, 'Primer paso',        '¡Respondiste tu primera pregunta!',                       1, 0),
  (2, 'Buen ritmo',         '¡Ya respondiste tres preguntas!',                         2, 0),
  (3, 'Mitad del camino',   '¡Ganaste el nivel 8!',                                    3, 0),
  (4, 'Estrella de bronce', '¡Ganaste estrellas en la cuarta parte de los niveles!',   4, 0),
  (5, 'Bronce brillante',   '¡Ganaste tres estrellas en la cuarta parte de los niveles!', 5, 0),
  (6, 'Estrella de plata',  '¡Ganaste estrellas en tres cuartas partes de los niveles!', 6, 0),
  (7, 'Plata brillante',    '¡Ganaste tres estrellas en tres cuartas partes de los niveles!', 7, 0),
  (8, 'Estrella de oro',    '¡Ganaste estrellas en todos los niveles!',                8, 0),
  (9, 'Gran campeón',       '¡Ganaste tres estrellas en todos los niveles!',           9, 0);

-- Avatars: the first costs less than one perfect answer, the last three.
INSERT INTO ProductosTienda (id, Nombre, Precio, EstadoProducto) VALUES
  (1, 'Gato explorador',  100, 0),
  (2, 'Perro pirata',     150, 0),
  (3, 'Búho sabio',       250, 0),
  (4, 'Robot saltarín',   300, 0),
  (5, 'León valiente',  450, 0);

-- Raise the version with every change above: players who already have a
-- database then get the new questions, and keep their progress.
INSERT INTO Actividades (id, Nombre, Dibujo, Pista) VALUES
  (1, 'Números de cada día', 'estrella', 'Piensa en las cosas que ves cada día');

INSERT INTO Contenido (id, Version, Propia) VALUES (1, 1, 0);

COMMIT;
