#!/usr/bin/python3
"""The teacher's pages in a real browser: Debian's chromium, headless, driven by
chromium-driver through selenium, against a school server the C++ test started
and seeded through the tables' API. The test's facts come in a JSON file; the
CSV the browser downloads is left in the output folder for the C++ test to
compare with the database. Any failed check ends the script with status 1."""

import json
import os
import shutil
import sys
import time

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

SIZES = [(1280, 800), (390, 844)]
DOWNLOAD_WAIT_SECONDS = 30
PAGE_WAIT_SECONDS = 30
BROWSER_STARTS = 3

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def browser(downloads):
    options = webdriver.ChromeOptions()
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--no-first-run", "--disable-extensions", "--lang=es", "--window-size=1280,800"]:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    binary = shutil.which("chromium")
    if binary:
        options.binary_location = binary
    # On a loaded machine chromium now and then dies before chromium-driver reaches it; a new
    # start is a new browser, so the checks that follow are not weakened by it.
    for attempt in range(BROWSER_STARTS):
        try:
            driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
            break
        except WebDriverException as e:
            print("chromium did not start (%s): %s" % (attempt + 1, e.msg), flush=True)
            if attempt + 1 == BROWSER_STARTS:
                raise
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


def no_alert(driver):
    try:
        driver.switch_to.alert
        return False
    except NoAlertPresentException:
        return True


def screenshots(driver, folder, name):
    """The page at each size, the whole height of the page at that width."""
    if not folder:
        return
    for width, height in SIZES:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
        driver.save_screenshot(os.path.join(folder, "escuela-%s-%dx%d.png" % (name, width, height)))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def leads_on(driver, action):
    """Does what sends a form or follows a link, then waits for the next page."""
    old = driver.find_element(By.TAG_NAME, "html")
    action()
    WebDriverWait(driver, PAGE_WAIT_SECONDS).until(expected_conditions.staleness_of(old))
    WebDriverWait(driver, PAGE_WAIT_SECONDS).until(
        lambda d: d.execute_script("return document.readyState") == "complete")


def heading(driver):
    return driver.find_element(By.TAG_NAME, "h1").text


def wait_for_file(path):
    deadline = time.monotonic() + DOWNLOAD_WAIT_SECONDS
    while time.monotonic() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            return True
        time.sleep(0.05)
    return False


def main():
    facts = json.load(open(sys.argv[1], encoding="utf-8"))
    base = facts["url"]
    driver = browser(facts["downloads"])
    try:
        driver.get(base + "/")
        check(driver.current_url.endswith("/entrar"), "nobody logged in is sent to Entrar")
        screenshots(driver, facts["screenshots"], "entrar")

        # A wrong password, typed with the keyboard alone.
        driver.find_element(By.ID, "nombre").send_keys(facts["teacher"])
        leads_on(driver, lambda: driver.find_element(By.ID, "nombre").send_keys(Keys.TAB, "no-es-la-clave", Keys.ENTER))
        alerts = driver.find_elements(By.CSS_SELECTOR, "[role=alert]")
        check(alerts and "Nombre o contraseña incorrectos" in alerts[0].text, "a wrong password is refused")
        check(not driver.get_cookie("mesarion_sesion"), "a wrong password gives no session")

        # The name stays filled in; the password does not.
        name = driver.find_element(By.ID, "nombre")
        check(name.get_attribute("value") == facts["teacher"], "the name is kept after a refusal")
        leads_on(driver, lambda: name.send_keys(Keys.TAB, facts["password"], Keys.ENTER))
        check(heading(driver) == "Mis clases", "the right password opens Mis clases")
        cookie = driver.get_cookie("mesarion_sesion")
        check(cookie and cookie.get("httpOnly") and cookie.get("sameSite") == "Strict",
              "the session cookie is HttpOnly and SameSite=Strict")
        screenshots(driver, facts["screenshots"], "clases")

        leads_on(driver, lambda: driver.find_element(By.LINK_TEXT, facts["class"]).click())
        check(heading(driver) == "La clase " + facts["class"], "the class opens from its link")
        rows = driver.find_elements(By.CSS_SELECTOR, "table tbody tr")
        check(len(rows) == facts["children"], "one row per child")
        marked = [r.find_element(By.TAG_NAME, "a").text for r in rows if "Necesita ayuda" in r.text]
        check(marked == [facts["needs_help"]], "the help sign is on %s's row alone: %s" % (facts["needs_help"], marked))
        check("Necesita ayuda" in driver.find_element(By.CLASS_NAME, "regla").text, "the rule is stated")
        links = driver.find_elements(By.LINK_TEXT, facts["escaped"])
        check(len(links) == 1 and no_alert(driver), "the name with a script shows as text and runs nothing")
        for field in ["buscar", "orden", "ayuda"]:
            labels = driver.find_elements(By.CSS_SELECTOR, "label[for=%s]" % field)
            check(len(labels) == 1 and labels[0].text, "the input %s has a label" % field)
        screenshots(driver, facts["screenshots"], "clase")

        # Printed, the page keeps its table and leaves out the menus, the forms and the links to download.
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        hidden = [sel for sel in ["header.barra", "form.filtro", "a.descarga", "nav.pestanas"]
                  if driver.find_element(By.CSS_SELECTOR, sel).is_displayed()]
        check(not hidden and driver.find_element(By.TAG_NAME, "table").is_displayed(),
              "the print stylesheet leaves out %s" % (hidden or "the menus"))
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

        driver.find_element(By.CSS_SELECTOR, "a.descarga").click()
        check(wait_for_file(os.path.join(facts["downloads"], "clase.csv")), "the class's CSV downloads")

        # Filtered by keyboard: the search field, then the submit button.
        search = driver.find_element(By.ID, "buscar")
        leads_on(driver, lambda: search.send_keys(facts["needs_help"], Keys.ENTER))
        rows = driver.find_elements(By.CSS_SELECTOR, "table tbody tr")
        check(len(rows) == 1 and facts["needs_help"] in rows[0].text, "the search filters the rows")

        leads_on(driver, lambda: driver.find_element(By.LINK_TEXT, facts["needs_help"]).click())
        check(heading(driver) == facts["needs_help"], "the child opens from the class")
        bars = driver.find_elements(By.CSS_SELECTOR, "svg.grafico rect.bien, svg.grafico rect.mal")
        check(len(bars) >= 2, "the plot of answers per day is drawn (%d bars)" % len(bars))
        screenshots(driver, facts["screenshots"], "nino")

        driver.get(base + "/clases/%d/preguntas" % facts["class_id"])
        first = driver.find_elements(By.CSS_SELECTOR, "table tbody tr")
        check(first and first[0].find_element(By.TAG_NAME, "td").text == facts["hardest"],
              "the hardest question comes first")
        screenshots(driver, facts["screenshots"], "preguntas")

        driver.get(base + "/alumnos/%d" % facts["other_child"])
        check(heading(driver) == "No puede ver esta página", "another class's child is refused")
        check(facts["other_child_name"] not in driver.page_source, "nothing of that child is shown")

        driver.get(base + "/alumnos/%d" % facts["escaped_id"])
        check(heading(driver) == facts["escaped"] and no_alert(driver), "the escaped name heads its own page")

        # The Salir form sent without its token: refused, and the session goes on.
        driver.execute_script("document.querySelector('form.salir input[name=csrf]').remove()")
        leads_on(driver, lambda: driver.find_element(By.CSS_SELECTOR, "form.salir button").click())
        check(heading(driver) == "El formulario no vale", "a form without its CSRF token is refused")
        driver.get(base + "/")
        check(heading(driver) == "Mis clases", "the session outlived the refused form")

        leads_on(driver, lambda: driver.find_element(By.CSS_SELECTOR, "form.salir button").click())
        check(driver.current_url.endswith("/entrar"), "Salir ends at Entrar")
        driver.get(base + "/clases/%d" % facts["class_id"])
        check(driver.current_url.endswith("/entrar"), "after Salir the class is closed")

        # The administrator enrols a table from the page and is shown its key once.
        driver.find_element(By.ID, "nombre").send_keys(facts["administrator"])
        leads_on(driver, lambda: driver.find_element(By.ID, "nombre").send_keys(
            Keys.TAB, facts["administrator_password"], Keys.ENTER))
        driver.get(base + "/administrar")
        check(heading(driver) == "Administración de la escuela", "the administrator opens Administración")
        driver.find_element(By.ID, "mesa-nombre").send_keys("mesa-nueva")
        leads_on(driver, lambda: driver.find_element(By.ID, "mesa-nombre").send_keys(Keys.ENTER))
        keys = driver.find_elements(By.CSS_SELECTOR, "code.clave")
        check(len(keys) == 1 and keys[0].text.startswith("mesa-"), "a new table's key is shown")
        screenshots(driver, facts["screenshots"], "administrar")
        driver.get(base + "/clases/%d/contenido" % facts["class_id"])
        check(heading(driver).startswith("Contenido"), "the class's content page opens")
        screenshots(driver, facts["screenshots"], "contenido")
    finally:
        driver.quit()
    if failures:
        print("%d checks failed" % len(failures), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
