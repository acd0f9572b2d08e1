#!/usr/bin/env python3
"""End-to-end checks of the example site behind a web server.

Two layers, for each base URL given (one per front end):
  * HTTP: urllib with a cookie jar checks pages, status codes, the session
    cookie, the form flow, typed links, uploads and the body limit;
  * browser: headless Chromium driven through chromedriver's WebDriver HTTP
    API fills and submits the forms, follows generated links, watches the
    session counter rise and keeps a screenshot.
Only the Python standard library is used.
"""

import argparse
import base64
import concurrent.futures
import http.cookiejar
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

TIMEOUT_SECONDS = 20


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# --- HTTP layer ---------------------------------------------------------------

class Client:
    """A browser-like HTTP client: keeps cookies, never follows redirects silently."""

    def __init__(self, base):
        self.base = base
        self.jar = http.cookiejar.CookieJar()
        self.opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(self.jar))

    def request(self, path, data=None, headers=None, follow_posts=True):
        url = urllib.parse.urljoin(self.base, path)
        for _ in range(5):
            request = urllib.request.Request(url, data=data, headers=headers or {})
            try:
                with self.opener.open(request, timeout=TIMEOUT_SECONDS) as response:
                    return response.status, dict(response.headers), response.read().decode("utf-8", "replace")
            except urllib.error.HTTPError as error:
                # A post sent on with 307 is posted again, as a browser does
                # (urllib only follows redirects of GET).
                if error.code in (307, 308) and data is not None and follow_posts:
                    url = urllib.parse.urljoin(url, error.headers["Location"])
                    continue
                return error.code, dict(error.headers), error.read().decode("utf-8", "replace")
        raise CheckFailed(f"{path}: too many redirects")

    def get(self, path):
        return self.request(path)

    def post_form(self, path, fields):
        body = urllib.parse.urlencode(fields).encode()
        return self.request(path, body, {"Content-Type": "application/x-www-form-urlencoded"})

    def post_multipart(self, path, fields, files):
        boundary = "----vexl-e2e-boundary"
        parts = []
        for name, value in fields:
            parts.append(f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n{value}\r\n'.encode())
        for name, filename, content in files:
            parts.append((f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"; filename="{filename}"\r\n'
                          f'Content-Type: text/plain\r\n\r\n').encode() + content + b"\r\n")
        parts.append(f"--{boundary}--\r\n".encode())
        return self.request(path, b"".join(parts), {"Content-Type": f"multipart/form-data; boundary={boundary}"})


def element_text(html, element_id):
    """The text inside the element with this id (tags removed), or None."""
    match = re.search(r"<(\w+)[^>]*\bid=['\"]%s['\"][^>]*>(.*?)</\1>" % re.escape(element_id), html, re.S | re.I)
    if not match:
        return None
    return re.sub(r"<[^>]+>", "", match.group(2)).strip()


def visits_of(html):
    text = element_text(html, "visits")
    expect(text is not None, "counter page has no element #visits:\n" + html[:2000])
    number = re.search(r"\d+", text)
    expect(number is not None, "no number in #visits: " + text)
    return int(number.group(0))


def check_http(base, label):
    client = Client(base)

    status, headers, body = client.get("")
    expect(status == 200, f"{label}: start page answered {status}:\n{body[:2000]}")
    expect('id="site-title"' in body or "id='site-title'" in body, f"{label}: start page lacks the header include")
    expect(element_text(body, "loop-list") is not None, f"{label}: start page lacks the LOOP list")
    # The start page binds no session variable: it gets no session.
    expect("Set-Cookie" not in headers, f"{label}: the start page set a cookie: {headers.get('Set-Cookie')!r}")

    status, _, _ = client.get("vexl.ini")
    expect(status == 403, f"{label}: vexl.ini answered {status}, not 403")
    status, _, _ = client.get("?_htmlfile=../../../etc/passwd")
    expect(status == 403, f"{label}: climbing out of the root answered {status}, not 403")
    status, _, _ = client.get("?_htmlfile=no-such-page.vxl")
    expect(status == 404, f"{label}: a missing page answered {status}, not 404")

    status, headers, body = client.get("counter.vxl")
    cookies = {cookie.name: cookie for cookie in client.jar}
    expect("http_session_id" in cookies and "http_session_secret" in cookies,
           f"{label}: the counter page did not set both session cookies: {sorted(cookies)}")
    expect(all(cookie.has_nonstandard_attr("HttpOnly") for cookie in cookies.values()),
           f"{label}: a session cookie lacks HttpOnly")
    counts = [visits_of(body)] + [visits_of(client.get("counter.vxl")[2]) for _ in range(2)]
    expect(counts == [1, 2, 3], f"{label}: session counter went {counts}")

    status, _, body = client.post_form("form.vxl", [("_htmlfile", "greet.vxl"), ("visitor", "Ada")])
    expect(status == 200 and "Ada" in (element_text(body, "greeting") or ""), f"{label}: greeting missing:\n{body[:2000]}")
    expect(re.search(r"name=['\"]visitor['\"] value=['\"]Ada['\"]", body) is not None,
           f"{label}: the visitor is not carried in a hidden field:\n{body[:2000]}")
    status, _, body = client.post_form("greet.vxl", [("_htmlfile", "done.vxl"), ("visitor", "Ada"), ("theme", "green")])
    expect("Ada" in (element_text(body, "summary") or "") and "green" in (element_text(body, "summary") or ""),
           f"{label}: summary missing:\n{body[:2000]}")

    status, _, body = client.get("?_htmlfile=links.vxl&n.i=1")
    expect((element_text(body, "n") or "").startswith("n = 1"), f"{label}: typed link value wrong:\n{body[:2000]}")
    expect("_htmlfile=links.vxl&n.i=2" in body, f"{label}: generated link to n = 2 missing:\n{body[:2000]}")

    status, _, body = client.post_multipart("upload.vxl", [("_htmlfile", "upload.vxl")],
                                            [("document", "notes.txt", b"twelve bytes")])
    expect(status == 200 and "notes.txt" in (element_text(body, "upload-name") or "")
           and (element_text(body, "upload-size") or "") == "12", f"{label}: upload not shown:\n{body[:2000]}")

    status, _, body = client.get("?_htmlfile=translate.vxl")
    expect(status == 200 and (element_text(body, "translated") or "").startswith("Willkommen"),
           f"{label}: translation not applied:\n{body[:2000]}")

    big = b"x=" + b"a" * (1024 * 1024 + 10)
    try:
        status, _, _ = client.request("form.vxl", big, {"Content-Type": "application/x-www-form-urlencoded"})
    except (ConnectionError, urllib.error.URLError):
        status = "connection closed"
    expect(status == 413, f"{label}: a body over the limit answered {status}, not 413")
    print(f"ok   {label}: HTTP checks (pages, 403/404/413, session counter {counts}, form, links, upload, translation)")


SESSION_INCREMENTS = 100
SESSION_PARALLEL = 8


def check_protected_folder(base, label):
    """/admin/ is protected by the web server: every way to its page asks for
    the password, since a page named by _htmlfile is sent to its own URL."""
    client = Client(base)
    for how, status in (("its own URL", client.get("admin/secret.vxl")[0]),
                        ("_htmlfile on the start page", client.get("index.vxl?_htmlfile=admin/secret.vxl")[0]),
                        ("_htmlfile from the root", client.get("?_htmlfile=/admin/secret.vxl")[0]),
                        ("a form's post", client.post_form("form.vxl", [("_htmlfile", "admin/secret.vxl")])[0])):
        expect(status == 401, f"{label}: the protected page by {how} answered {status}, not 401")
    status, _, body = client.request("admin/secret.vxl", headers={"Authorization": "Basic YWRtaW46bm90LWEtcmVhbC1wYXNzd29yZA=="})
    expect(status == 200 and "the admin page" in body, f"{label}: with the password the page answered {status}")
    print(f"ok   {label}: /admin/ answers 401 by its URL, by _htmlfile and by a form's post")


def check_session_concurrency(base, label):
    """100 increments of one session's counter, 8 requests at a time: the
    session's lock serialises them, so every count from 1 to 100 is seen once.
    A made-up number with another session's secret reaches nothing."""
    client = Client(base)
    first = visits_of(client.get("counter.vxl")[2])
    expect(first == 1, f"{label}: a new session's counter began at {first}")
    cookies = {cookie.name: cookie.value for cookie in client.jar}
    header = {"Cookie": "; ".join(f"{name}={value}" for name, value in cookies.items())}

    def one_increment(_):
        request = urllib.request.Request(urllib.parse.urljoin(base, "counter.vxl"), headers=header)
        with urllib.request.urlopen(request, timeout=TIMEOUT_SECONDS) as response:
            return visits_of(response.read().decode("utf-8", "replace"))

    with concurrent.futures.ThreadPoolExecutor(SESSION_PARALLEL) as pool:
        counts = sorted(pool.map(one_increment, range(SESSION_INCREMENTS - 1)))
    expect(counts == list(range(2, SESSION_INCREMENTS + 1)),
           f"{label}: {SESSION_INCREMENTS} increments, {SESSION_PARALLEL} at a time, lost or repeated some: "
           f"{sorted(set(range(2, SESSION_INCREMENTS + 1)) - set(counts))[:10]} missing")

    stranger = {"Cookie": f"http_session_id=4242; http_session_secret={cookies['http_session_secret']}"}
    request = urllib.request.Request(urllib.parse.urljoin(base, "counter.vxl"), headers=stranger)
    with urllib.request.urlopen(request, timeout=TIMEOUT_SECONDS) as response:
        count = visits_of(response.read().decode("utf-8", "replace"))
    expect(count == 1, f"{label}: a made-up number reached a session with {count} visits")
    print(f"ok   {label}: {SESSION_INCREMENTS} increments of one session, {SESSION_PARALLEL} at a time, "
          f"ended at {counts[-1]}; a made-up number started afresh")


# --- Browser layer: WebDriver over plain HTTP ----------------------------------

class WebDriver:
    def __init__(self, driver_path, browser_path, screenshot_dir):
        self.port = free_port()
        self.log = open(os.path.join(screenshot_dir, "chromedriver.log"), "w")
        self.process = subprocess.Popen([driver_path, f"--port={self.port}"], stdout=self.log, stderr=subprocess.STDOUT)
        self.profile = tempfile.mkdtemp(prefix="vexl-e2e-profile-")
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.time() + 20
        while True:
            try:
                self.call("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline:
                    raise
                time.sleep(0.2)
        options = {
            "binary": browser_path,
            "args": ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1024,800", f"--user-data-dir={self.profile}"],
        }
        answer = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {"goog:chromeOptions": options}}})
        self.session = answer["sessionId"]

    def call(self, method, path, payload=None):
        data = json.dumps(payload).encode() if payload is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise CheckFailed(f"WebDriver {method} {path}: {error.read().decode(errors='replace')[:500]}")

    def session_call(self, method, path, payload=None):
        return self.call(method, f"/session/{self.session}{path}", payload)

    def open(self, url):
        self.session_call("POST", "/url", {"url": url})

    def find(self, selector):
        found = self.session_call("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(found.values()))

    def text(self, selector):
        return self.session_call("GET", f"/element/{self.find(selector)}/text")

    def type_into(self, selector, text):
        element = self.find(selector)
        self.session_call("POST", f"/element/{element}/clear", {})
        self.session_call("POST", f"/element/{element}/value", {"text": text})

    def click(self, selector):
        self.session_call("POST", f"/element/{self.find(selector)}/click", {})

    def url(self):
        return self.session_call("GET", "/url")

    def refresh(self):
        self.session_call("POST", "/refresh", {})

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.session_call("GET", "/screenshot")))

    def close(self):
        try:
            self.call("DELETE", f"/session/{self.session}")
        except Exception:
            pass
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def wait_for_text(driver, selector, wanted):
    deadline = time.time() + TIMEOUT_SECONDS
    last = None
    while time.time() < deadline:
        try:
            last = driver.text(selector)
            if wanted in last:
                return last
        except CheckFailed:
            pass
        time.sleep(0.2)
    raise CheckFailed(f"{selector} never showed {wanted!r} (last: {last!r}, at {driver.url()})")


def check_browser(driver, base, label, screenshot_dir):
    # The form carries state: the name typed on the first page reaches the third.
    driver.open(base + "form.vxl")
    driver.type_into("input[name=visitor]", "Grace Hopper")
    driver.click("#form-submit")
    wait_for_text(driver, "#greeting", "Grace Hopper")
    driver.click("input[name=theme][value=green]")
    driver.click("#theme-submit")
    wait_for_text(driver, "#summary", "Grace Hopper")
    wait_for_text(driver, "#summary", "green")

    # A generated link carries a typed variable to the next page.
    driver.open(base)
    driver.click("#links-start")
    wait_for_text(driver, "#n", "n = 1")
    driver.click("#next")
    wait_for_text(driver, "#n", "n = 2")
    driver.click("#next")
    wait_for_text(driver, "#n", "n = 3")

    # The session counter rises across requests of one browser.
    driver.open(base + "counter.vxl")
    first = int(re.search(r"\d+", driver.text("#visits")).group(0))
    driver.refresh()
    wait_for_text(driver, "#visits", str(first + 1))
    driver.refresh()
    wait_for_text(driver, "#visits", str(first + 2))

    driver.open(base)
    wait_for_text(driver, "#site-title", "Vexl")
    shot = os.path.join(screenshot_dir, f"e2e-{label}-index.png")
    driver.screenshot(shot)
    expect(os.path.getsize(shot) > 1000, f"{label}: screenshot is empty")
    print(f"ok   {label}: browser (form over two pages, links n = 1..3, counter {first}..{first + 2}), screenshot {shot}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", action="append", required=True, metavar="LABEL=URL",
                        help="a base URL ending in '/', e.g. cgi=http://127.0.0.1:8080/")
    parser.add_argument("--artefacts", required=True, help="folder for screenshots and logs")
    parser.add_argument("--browser", default=shutil.which("chromium") or shutil.which("chromium-browser") or "")
    parser.add_argument("--driver", default=shutil.which("chromedriver") or "")
    parser.add_argument("--no-browser", action="store_true", help="only the HTTP checks")
    arguments = parser.parse_args()
    os.makedirs(arguments.artefacts, exist_ok=True)
    sites = [entry.split("=", 1) for entry in arguments.site]

    failures = 0
    for label, base in sites:
        try:
            check_http(base, label)
            check_protected_folder(base, label)
            check_session_concurrency(base, label)
        except CheckFailed as failure:
            failures += 1
            print(f"FAIL {label}: {failure}")

    if arguments.no_browser:
        print("skip browser checks: --no-browser given")
    elif not arguments.browser or not arguments.driver:
        print("SKIP browser checks: no chromium or chromedriver found (apt-get install chromium chromium-driver)")
    else:
        driver = None
        try:
            driver = WebDriver(arguments.driver, arguments.browser, arguments.artefacts)
        except Exception as problem:
            print(f"SKIP browser checks: the browser cannot run here ({problem})")
        if driver:
            try:
                for label, base in sites:
                    try:
                        check_browser(driver, base, label, arguments.artefacts)
                    except CheckFailed as failure:
                        failures += 1
                        print(f"FAIL {label} (browser): {failure}")
            finally:
                driver.close()
    print("e2e: " + ("all checks passed" if failures == 0 else f"{failures} check group(s) failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
