#include "school/pages/Templates.h"

namespace mesarion::school::pages::templates {

const char* const kLayout = R"html(<!DOCTYPE html>
<html lang="es">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{titulo}} · Mesarion en la escuela</title>
<link rel="stylesheet" href="/estilo.css">
</head>
<body>
<a class="saltar" href="#principal">Ir al contenido</a>
<header class="barra">
<p class="marca">Mesarion en la escuela</p>
{{#docente}}
<nav aria-label="Principal">
<a href="/">Mis clases</a>
{{#administrador}}<a href="/administrar">Administración</a>{{/administrador}}
<span class="quien">{{nombre}}{{#administrador}} (administración){{/administrador}}</span>
<form method="post" action="/salir" class="salir">
<input type="hidden" name="csrf" value="{{csrf}}">
<button type="submit">Salir</button>
</form>
</nav>
{{/docente}}
</header>
<main id="principal">
{{{contenido}}}
</main>
</body>
</html>
)html";

const char* const kTable = R"html(<section class="tabla" aria-labelledby="t-{{id}}">
<div class="cabeza">
<h2 id="t-{{id}}">{{titulo}}</h2>
{{#csv}}<a class="descarga" href="{{enlace_csv}}" download>⤓ Descargar «{{titulo}}» (CSV)</a>{{/csv}}
</div>
{{#vacia}}<p>{{texto_vacia}}</p>{{/vacia}}
{{^vacia}}
<div class="desliza" tabindex="0" role="region" aria-labelledby="t-{{id}}">
<table>
<thead><tr>{{#columnas}}<th scope="col">{{.}}</th>{{/columnas}}</tr></thead>
<tbody>
{{#filas}}<tr{{#marcada}} class="marcada"{{/marcada}}>{{#celdas}}<td data-columna="{{columna}}"{{#numero}} class="num"{{/numero}}>{{#tiene_enlace}}<a href="{{enlace}}">{{texto}}</a>{{/tiene_enlace}}{{^tiene_enlace}}{{texto}}{{/tiene_enlace}}</td>{{/celdas}}</tr>
{{/filas}}
</tbody>
</table>
</div>
{{/vacia}}
</section>
)html";

const char* const kLogin = R"html(<h1>Entrar</h1>
<p>Para docentes de la escuela.</p>
{{#error}}<p class="aviso" role="alert">⚠ {{error}}</p>{{/error}}
<form method="post" action="/entrar" class="entrar">
<input type="hidden" name="csrf" value="{{csrf}}">
<p><label for="nombre">Nombre</label>
<input id="nombre" name="nombre" type="text" autocomplete="username" required maxlength="100" value="{{nombre}}" autofocus></p>
<p><label for="clave">Contraseña</label>
<input id="clave" name="clave" type="password" autocomplete="current-password" required maxlength="1024"></p>
<p><button type="submit">Entrar</button></p>
</form>
<p class="nota">¿No tiene cuenta? Quien administra la escuela la crea con <code>mesarion-escuela docente</code>.</p>
)html";

const char* const kHome = R"html(<h1>Mis clases</h1>
{{#hay}}
<ul class="clases">
{{#clases}}<li><a href="/clases/{{id}}">{{nombre}}</a> <span class="nota">({{ninos}} niños)</span></li>
{{/clases}}
</ul>
{{/hay}}
{{^hay}}<p>Todavía no tiene ninguna clase. Quien administra la escuela se la asigna con <code>mesarion-escuela docente NOMBRE --clase CLASE</code>.</p>{{/hay}}
)html";

const char* const kClass = R"html(<h1>La clase {{clase}}</h1>
<nav class="pestanas" aria-label="La clase">
<a href="/clases/{{id}}" aria-current="page">Los niños</a>
<a href="/clases/{{id}}/preguntas">Las preguntas</a>
<a href="/clases/{{id}}/contenido">Contenido</a>
</nav>
<p class="regla"><strong>⚑ Necesita ayuda</strong> quien ha fallado {{ayuda_fallos}} veces o más un mismo nivel en los últimos {{ayuda_dias}} días.
«Bien a la primera» cuenta la primera respuesta de cada pregunta.</p>
<form method="get" action="/clases/{{id}}" class="filtro">
<p><label for="buscar">Buscar por nombre</label>
<input id="buscar" name="buscar" type="search" maxlength="100" value="{{buscar}}"></p>
<p><label for="orden">Ordenar por</label>
<select id="orden" name="orden">
{{#ordenes}}<option value="{{valor}}"{{#elegido}} selected{{/elegido}}>{{texto}}</option>
{{/ordenes}}
</select></p>
<p class="casilla"><input id="ayuda" name="ayuda" type="checkbox" value="1"{{#solo_ayuda}} checked{{/solo_ayuda}}>
<label for="ayuda">Solo quien necesita ayuda</label></p>
<p><button type="submit">Mostrar</button></p>
</form>
{{{tabla}}}
)html";

const char* const kQuestions = R"html(<h1>Las preguntas de la clase {{clase}}</h1>
<nav class="pestanas" aria-label="La clase">
<a href="/clases/{{id}}">Los niños</a>
<a href="/clases/{{id}}/preguntas" aria-current="page">Las preguntas</a>
<a href="/clases/{{id}}/contenido">Contenido</a>
</nav>
<p class="regla">Las más difíciles primero: las que menos niños aciertan a la primera.</p>
{{{tabla}}}
)html";

const char* const kChild = R"html(<h1>{{nombre}}</h1>
<p>Clase <a href="/clases/{{clase_id}}">{{clase}}</a></p>
<dl class="datos">
<div><dt>Monedas ganadas</dt><dd>{{ganadas}}</dd></div>
<div><dt>Monedas gastadas</dt><dd>{{gastadas}}</dd></div>
<div><dt>Medallas</dt><dd>{{#medallas}}<span class="medalla">✪ {{.}}</span> {{/medallas}}{{^medallas}}Ninguna todavía{{/medallas}}</dd></div>
</dl>
<section aria-labelledby="t-grafico">
<h2 id="t-grafico">Respuestas por día</h2>
<figure><div class="lienzo">{{{grafico}}}</div>
<figcaption>Las últimas {{semanas}} semanas. Abajo, con relleno liso, ✓ bien; arriba, con rayas, ✗ mal.</figcaption>
</figure>
</section>
{{{tablas}}}
)html";

const char* const kContent = R"html(<h1>Contenido de la clase {{clase}}</h1>
<nav class="pestanas" aria-label="La clase">
<a href="/clases/{{id}}">Los niños</a>
<a href="/clases/{{id}}/preguntas">Las preguntas</a>
<a href="/clases/{{id}}/contenido" aria-current="page">Contenido</a>
</nav>
{{#hecho}}<p class="hecho" role="status">✓ {{hecho}}</p>{{/hecho}}
{{#hay_problemas}}<div class="aviso" role="alert"><p>⚠ El archivo no se ha guardado; nada ha cambiado. Corrija esto y súbalo otra vez:</p>
<ul>{{#problemas}}<li>{{.}}</li>{{/problemas}}</ul></div>{{/hay_problemas}}
<p class="regla">Las mesas reciben estas preguntas la próxima vez que se conectan al servidor.
Una mesa sin red sigue con las que tiene hasta entonces.</p>
{{#tiene}}<p>{{cuantas}} preguntas, subidas el {{cambiado}}{{#por}} por {{por}}{{/por}}.</p>{{/tiene}}
{{^tiene}}<p>Esta clase usa todavía las preguntas que trae el juego.</p>{{/tiene}}
<form method="post" action="/clases/{{id}}/contenido" enctype="multipart/form-data" class="filtro">
<input type="hidden" name="csrf" value="{{csrf}}">
<p><label for="archivo">Archivo de preguntas (CSV UTF-8: actividad,nivel,pregunta,respuesta)</label>
<input id="archivo" name="archivo" type="file" accept=".csv,text/csv" required></p>
<p><button type="submit">Subir las preguntas</button></p>
</form>
{{{tabla}}}
)html";

const char* const kAdmin = R"html(<h1>Administración de la escuela</h1>
{{#hecho}}<p class="hecho" role="status">✓ {{hecho}}</p>{{/hecho}}
{{#clave}}<div class="hecho" role="status"><p>✓ Mesa «{{mesa}}» inscrita. Esta es su clave; cópiela ahora, porque no se vuelve a mostrar:</p>
<p><code class="clave">{{clave}}</code></p>
<p>En el archivo de configuración de la mesa: <code>escuela-clave = {{clave}}</code></p></div>{{/clave}}
{{#error}}<p class="aviso" role="alert">⚠ {{error}}</p>{{/error}}
{{{docentes}}}
<form method="post" action="/administrar/docentes" class="filtro" aria-labelledby="f-docente">
<h3 id="f-docente">Crear un docente o cambiar su contraseña</h3>
<input type="hidden" name="csrf" value="{{csrf}}">
<p><label for="docente-nombre">Nombre</label><input id="docente-nombre" name="nombre" type="text" required maxlength="100"></p>
<p><label for="docente-clave">Contraseña (8 caracteres o más)</label><input id="docente-clave" name="clave" type="password" autocomplete="new-password" required minlength="8" maxlength="1024"></p>
<p><label for="docente-clases">Clases, separadas por comas</label><input id="docente-clases" name="clases" type="text" maxlength="1000"></p>
<p><button type="submit">Guardar el docente</button></p>
</form>
{{{mesas}}}
<form method="post" action="/administrar/mesas" class="filtro" aria-labelledby="f-mesa">
<h3 id="f-mesa">Inscribir una mesa</h3>
<input type="hidden" name="csrf" value="{{csrf}}">
<p><label for="mesa-nombre">Nombre de la mesa</label><input id="mesa-nombre" name="nombre" type="text" required maxlength="100"></p>
<p><button type="submit">Inscribir</button></p>
</form>
<form method="post" action="/administrar/mesas/revocar" class="filtro" aria-labelledby="f-revocar">
<h3 id="f-revocar">Revocar la clave de una mesa</h3>
<input type="hidden" name="csrf" value="{{csrf}}">
<p><label for="revocar-nombre">Nombre de la mesa</label><input id="revocar-nombre" name="nombre" type="text" required maxlength="100"></p>
<p><button type="submit">Revocar</button></p>
</form>
{{{clases}}}
<form method="post" action="/administrar/alumnos" enctype="multipart/form-data" class="filtro" aria-labelledby="f-alumnos">
<h3 id="f-alumnos">Traer las listas de clase</h3>
<input type="hidden" name="csrf" value="{{csrf}}">
<p><label for="alumnos-archivo">Archivo CSV con las columnas Clase,Nombre</label><input id="alumnos-archivo" name="archivo" type="file" accept=".csv,text/csv" required></p>
<p><button type="submit">Importar</button></p>
</form>
)html";

const char* const kMessage = R"html(<h1>{{titulo}}</h1>
<p class="aviso" role="alert">⚠ {{texto}}</p>
<p><a href="{{volver}}">Volver</a></p>
)html";

const char* const kStylesheet = R"css(
:root { color-scheme: light; --texto: #1a1a1a; --fondo: #ffffff; --suave: #f2f4f7; --enlace: #0b4f9c;
  --borde: #767676; --marca: #7a4b00; --marca-fondo: #fff4d6; --aviso: #9b1c1c; }
* { box-sizing: border-box; }
body { margin: 0; font: 1.0625rem/1.5 system-ui, "DejaVu Sans", sans-serif; color: var(--texto); background: var(--fondo); }
a { color: var(--enlace); }
a:focus-visible, button:focus-visible, input:focus-visible, select:focus-visible, .desliza:focus-visible {
  outline: 3px solid #000; outline-offset: 2px; box-shadow: 0 0 0 5px #ffd400; }
.saltar { position: absolute; left: -999px; }
.saltar:focus { left: 1rem; top: 1rem; background: #fff; padding: .5rem; z-index: 2; }
.barra { display: flex; flex-wrap: wrap; align-items: center; justify-content: space-between; gap: .5rem 1.5rem;
  padding: .6rem 1.25rem; background: #12355b; color: #fff; }
.barra a, .barra .marca { color: #fff; }
.marca { margin: 0; font-weight: 700; }
.barra nav { display: flex; flex-wrap: wrap; align-items: center; gap: .5rem 1rem; }
.salir { margin: 0; }
main { max-width: 72rem; margin: 0 auto; padding: 1rem 1.25rem 3rem; }
h1 { font-size: 1.75rem; margin: .5rem 0 1rem; }
h2 { font-size: 1.3rem; margin: 0; }
button { font: inherit; min-height: 44px; padding: .4rem 1.1rem; border: 2px solid #12355b; border-radius: 6px;
  background: #12355b; color: #fff; cursor: pointer; }
.barra button { background: #fff; color: #12355b; border-color: #fff; }
input, select { font: inherit; min-height: 44px; padding: .3rem .5rem; border: 2px solid var(--borde); border-radius: 6px;
  max-width: 100%; }
label { display: block; font-weight: 600; }
.casilla { display: flex; align-items: center; gap: .5rem; }
.casilla input { width: 1.5rem; height: 1.5rem; min-height: 0; }
.entrar { max-width: 24rem; }
.entrar input { width: 100%; }
.filtro { display: flex; flex-wrap: wrap; align-items: flex-end; gap: .25rem 1.25rem; background: var(--suave);
  padding: .5rem 1rem; border-radius: 8px; }
.filtro p { margin: .4rem 0; }
.hecho { border: 2px solid #1d6b3a; color: #1d6b3a; background: #fff; padding: .5rem .75rem; border-radius: 6px;
  font-weight: 600; }
.aviso { border: 2px solid var(--aviso); color: var(--aviso); background: #fff; padding: .5rem .75rem; border-radius: 6px;
  font-weight: 600; }
.regla { background: var(--marca-fondo); color: var(--marca); border-left: 6px solid var(--marca); padding: .5rem .75rem; }
.nota { color: #4a4a4a; }
.pestanas { display: flex; gap: .5rem; margin: 0 0 1rem; flex-wrap: wrap; }
.pestanas a { padding: .5rem 1rem; border: 2px solid var(--enlace); border-radius: 6px; text-decoration: none; }
.pestanas a[aria-current="page"] { background: var(--enlace); color: #fff; font-weight: 700; }
.pestanas a[aria-current="page"]::before { content: "▸ "; }
.clases li { margin: .4rem 0; font-size: 1.15rem; }
.tabla { margin: 1.5rem 0; }
.cabeza { display: flex; flex-wrap: wrap; align-items: baseline; justify-content: space-between; gap: .25rem 1rem;
  margin-bottom: .5rem; }
.desliza { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: .45rem .6rem; border-bottom: 1px solid #c8c8c8; vertical-align: top; }
th { background: var(--suave); border-bottom: 2px solid var(--borde); }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td[data-columna="Mesa"] { white-space: nowrap; }
tr.marcada td { background: var(--marca-fondo); }
tr.marcada td:first-child { border-left: 6px solid var(--marca); }
tr.marcada td:nth-child(2) { color: var(--marca); font-weight: 700; white-space: nowrap; }
.datos { display: flex; flex-wrap: wrap; gap: .5rem 2rem; margin: 0 0 1rem; }
.datos dt { font-weight: 600; }
.datos dd { margin: 0; font-size: 1.2rem; }
.medalla { display: inline-block; margin-right: .5rem; }
figure { margin: 0; }
/* Scrolled to its right end at first, where the latest days are. */
.lienzo { overflow-x: auto; direction: rtl; max-width: 48rem; }
.lienzo svg { direction: ltr; }
.grafico { width: 100%; min-width: 30rem; max-width: 48rem; height: auto; }
figcaption { color: #4a4a4a; }
.filtro h3 { flex-basis: 100%; margin: .25rem 0 0; font-size: 1.1rem; }
.clave { word-break: break-all; font-size: 1.1rem; }
code { background: var(--suave); padding: 0 .25rem; }
/* On a phone each row of a table is a card of its own, each value beside its column's name. */
@media (max-width: 40rem) {
  body { font-size: 1rem; }
  .desliza table, .desliza tbody, .desliza tr, .desliza td { display: block; }
  .desliza thead { position: absolute; left: -9999px; }
  .desliza tr { border: 1px solid #c8c8c8; border-radius: 8px; margin: 0 0 .75rem; padding: .25rem .5rem; }
  .desliza td { display: flex; justify-content: space-between; gap: 1rem; border: none; padding: .25rem 0;
    text-align: right; }
  .desliza td::before { content: attr(data-columna); font-weight: 600; text-align: left; }
  .desliza td:empty { display: none; }
  .desliza tr.marcada { border-left: 6px solid var(--marca); background: var(--marca-fondo); }
  .desliza tr.marcada td:first-child { border-left: none; }
  main { padding: .75rem; }
  h1 { font-size: 1.45rem; }
  th, td { padding: .4rem; }
}
@media print {
  .barra, .saltar, .filtro, .descarga, .pestanas, .salir { display: none; }
  body { font-size: 11pt; color: #000; }
  main { max-width: none; padding: 0; }
  a { color: #000; text-decoration: none; }
  .desliza { overflow: visible; }
  tr { break-inside: avoid; }
  th { background: none; }
  tr.marcada td { background: none; }
}
)css";

}  // namespace mesarion::school::pages::templates
