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
import html.parser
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
    expect(re.search(r"name=['\"]visitor\.s['\"] value=['\"]Ada['\"]", body) is not None,
           f"{label}: the visitor is not carried in a hidden field:\n{body[:2000]}")
    status, _, body = client.post_form("greet.vxl", [("_htmlfile", "done.vxl"), ("visitor", "Ada"), ("theme", "green")])
    expect("Ada" in (element_text(body, "summary") or "") and "green" in (element_text(body, "summary") or ""),
           f"{label}: summary missing:\n{body[:2000]}")

    status, _, body = client.get("?_htmlfile=links.vxl&n.i=1")
    expect((element_text(body, "n") or "").startswith("n = 1"), f"{label}: typed link value wrong:\n{body[:2000]}")
    expect("_htmlfile=links.vxl&amp;n.i=2" in body, f"{label}: generated link to n = 2 missing:\n{body[:2000]}")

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


# --- Injection: what a visitor sends comes back as text, never as markup -----

# Sent as the value of `visitor` to payloads.vxl, which writes it into an
# attribute, an href, a generated link, a hidden field, the page's text and an
# INCLUDE's message. Those marked False cannot come back byte for byte in a
# browser's DOM (an HTML parser turns NUL and bytes that are no UTF-8 into
# U+FFFD), only in the HTTP answer.
PAYLOADS = [
    (b"x'><script>alert(1)</script>", True),
    (b'x"><script>alert(1)</script>', True),
    (b'"><img src=x onerror=alert(1)>', True),
    (b"'><svg/onload=alert(1)>", True),
    (b"<script>alert(1)</script>", True),
    (b'" autofocus onfocus="alert(1)', True),
    (b"' autofocus onfocus='alert(1)", True),
    (b"javascript:alert(1)", True),
    (b" \tJaVaScRiPt:alert(1)", True),
    (b"data:text/html,<script>alert(1)</script>", True),
    (b"vbscript:msgbox(1)", True),
    (b"</textarea></title><script>alert(1)</script>", True),
    (b"<!-- --><script>alert(1)</script>", True),
    (b"a&_htmlfile=counter.vxl", True),
    (b"a=b&c=d;e", True),
    (b"100% sure %41 %zz %", True),
    (b"C++ fan + friend", True),
    (b"#fragment?x=y", True),
    (b"&lt;script&gt; &amp; &#39;", True),
    (b"back\\slash \\\" \\'", True),
    ("Grüße, 日本語, 🙂".encode(), True),
    (b"line one\nline two\ttab", True),
    (b"nul \x00 inside", False),
    (b"not utf-8 \xff\xfe \xc3( end", False),
]
BIG_PAYLOAD = (b'"><script>alert(1)</script>' + b"x" * 1000) * 100  # about 100 KB


def html_unescape(raw):
    for entity, byte in ((b"&lt;", b"<"), (b"&gt;", b">"), (b"&quot;", b'"'), (b"&#39;", b"'"), (b"&amp;", b"&")):
        raw = raw.replace(entity, byte)
    return raw


def raw_request(base, path, body=None):
    """The answer's bytes; a post is sent again on 307 as a browser does."""
    url = urllib.parse.urljoin(base, path)
    headers = {"Content-Type": "application/x-www-form-urlencoded"} if body is not None else {}
    for _ in range(3):
        request = urllib.request.Request(url, data=body, headers=headers)
        try:
            with urllib.request.urlopen(request, timeout=TIMEOUT_SECONDS) as response:
                return response.status, response.read()
        except urllib.error.HTTPError as error:
            if error.code in (303, 307):
                url = urllib.parse.urljoin(url, error.headers["Location"])
                continue
            return error.code, error.read()
    raise CheckFailed(f"{path}: too many redirects")


def shown_values(page):
    """The value as the page wrote it in each place, decoded as a browser would."""
    found = {}
    match = re.search(rb'<p id="attr" title="([^"]*)"', page)
    found["attribute"] = html_unescape(match.group(1)) if match else None
    # The walker writes a line end behind every start tag.
    match = re.search(rb'<p id="text">\n(.*?)</p>', page, re.S)
    found["text"] = html_unescape(match.group(1)) if match else None
    match = re.search(rb'<INPUT type="hidden" name="visitor\.s" value="([^"]*)">', page)
    found["hidden field"] = html_unescape(match.group(1)) if match else None
    match = re.search(rb"<A id=\"again\" href='\?([^']*)'", page)
    found["link"] = html_unescape(match.group(1)) if match else None
    return found


class MarkupCensus(html.parser.HTMLParser):
    """The elements and attribute names of a page, as an HTML parser sees them."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.attributes = set(), set()

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        self.attributes.update(name for name, _ in attrs)


PAGE_TAGS = {"html", "head", "meta", "title", "body", "p", "a", "form", "input", "button", "h3", "b"}
PAGE_ATTRIBUTES = {"lang", "charset", "id", "title", "href", "method", "type", "name", "value"}


def check_payload_answer(page, payload, label, how):
    census = MarkupCensus()
    census.feed(page.decode("utf-8", "replace"))
    census.close()
    extra = (census.tags - PAGE_TAGS) | (census.attributes - PAGE_ATTRIBUTES)
    expect(not extra, f"{label}: {payload[:60]!r} by {how} wrote markup of its own ({sorted(extra)}):\n{page[:3000]!r}")
    found = shown_values(page)
    for place in ("attribute", "text", "hidden field"):
        expect(found[place] == payload,
               f"{label}: {payload[:60]!r} by {how} came back in the {place} as {(found[place] or b'')[:80]!r}")
    return found


def check_payloads_http(base, label):
    count = 0
    for payload, _ in PAYLOADS + [(BIG_PAYLOAD, False)]:
        # lighttpd refuses control characters and bytes that are no UTF-8 in
        # a URL, even percent-encoded (400): such values, like those of
        # 100 KB, travel only in posts.
        small = len(payload) < 4096 and not any(byte < 32 or byte == 127 for byte in payload)
        try:
            payload.decode("utf-8")
        except UnicodeDecodeError:
            small = False
        field = b"visitor=" + urllib.parse.quote_from_bytes(payload, safe="").encode()
        answers = [("a form's post", raw_request(base, "payloads.vxl", field))]
        if small:
            answers.append(("the query", raw_request(base, "payloads.vxl?" + field.decode())))
        for how, (status, page) in answers:
            expect(status == 200, f"{label}: {payload[:60]!r} by {how} answered {status}")
            found = check_payload_answer(page, payload, label, how)
            carried = [urllib.parse.unquote_to_bytes(pair[len(b"visitor.s="):])
                       for pair in (found["link"] or b"").split(b"&") if pair.startswith(b"visitor.s=")]
            expect(carried == [payload],
                   f"{label}: {payload[:60]!r} by {how}: the generated link holds {(found['link'] or b'')[:120]!r}")
            count += 1
        status, page = answers[-1][1]
        if small:
            # Follow the generated link and post the hidden field back.
            status, again = raw_request(base, "payloads.vxl?" + shown_values(page)["link"].decode())
            check_payload_answer(again, payload, label, "the generated link")
        hidden = shown_values(page)["hidden field"]
        status, carried = raw_request(base, "payloads.vxl", b"visitor.s=" + urllib.parse.quote_from_bytes(hidden, safe="").encode())
        check_payload_answer(carried, payload, label, "the hidden field")
    print(f"ok   {label}: {len(PAYLOADS) + 1} payloads by query, post, generated link and hidden field "
          f"come back byte for byte and write no markup")


def check_runaway_page(base, label):
    """A page that never ends answers at the request's time limit with the
    message, and the front end (a CGI child, a FastCGI worker) answers the
    next request as usual."""
    client = Client(base)
    started = time.monotonic()
    status, _, body = client.get("endless.vxl")
    seconds = time.monotonic() - started
    expect(status == 200 and "ran longer than 2 seconds" in body,
           f"{label}: the endless page answered {status}: {body[:500]}")
    expect(seconds < 2 * 1.1 + 0.5, f"{label}: the endless page took {seconds:.2f} s for a limit of 2 s")
    status, _, body = client.get("")
    expect(status == 200 and element_text(body, "loop-list") is not None, f"{label}: no answer after the endless page")
    print(f"ok   {label}: the endless page ended after {seconds:.2f} s (limit 2 s) and the next request was answered")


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

    def run_script(self, script):
        return self.session_call("POST", "/execute/sync", {"script": script, "args": []})

    def open_alert(self):
        """The text of an open alert, dismissed, or None when there is none."""
        try:
            text = self.session_call("GET", "/alert/text")
        except CheckFailed:
            return None
        try:
            self.session_call("POST", "/alert/dismiss", {})
        except CheckFailed:
            pass
        return text if text is not None else ""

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


SHOWN_SCRIPT = """
const attr = document.getElementById('attr');
const text = document.getElementById('text');
const hidden = document.querySelector('input[name="visitor.s"]');
let handlers = 0;
for (const element of document.querySelectorAll('*'))
    for (const attribute of element.attributes)
        if (attribute.name.startsWith('on')) handlers++;
return {title: attr ? attr.title : null, text: text ? text.textContent : null,
        hidden: hidden ? hidden.value : null, scripts: document.scripts.length,
        handlers: handlers, fresh: window.seen !== true && document.readyState === 'complete'};
"""


def check_payloads_browser(driver, base, label):
    """Each payload by query, then by the generated link, then by the form's
    hidden field, in Chromium: no alert opens, no script or handler enters
    the page, and the value reads back as it was sent."""
    sent = 0
    for payload, in_dom in PAYLOADS:
        if not in_dom or any(byte < 32 or byte == 127 for byte in payload):
            continue
        wanted = payload.decode("utf-8")
        driver.open(base + "payloads.vxl?visitor=" + urllib.parse.quote_from_bytes(payload, safe=""))
        for step in ("the query", "the generated link", "the hidden field"):
            if step != "the query":
                # Marks this document, so that the wait below ends on the next one.
                driver.run_script("window.seen = true;")
                driver.click("#again" if step == "the generated link" else "#carry-submit")
            deadline = time.time() + TIMEOUT_SECONDS
            while True:
                alert = driver.open_alert()
                expect(alert is None, f"{label}: {wanted[:60]!r} by {step} opened an alert ({alert!r})")
                try:
                    shown = driver.run_script(SHOWN_SCRIPT)
                except CheckFailed:
                    shown = {"fresh": False}  # the document went while the script ran
                if shown["fresh"]:
                    break
                expect(time.time() < deadline, f"{label}: {wanted[:60]!r} by {step}: no new page came")
                time.sleep(0.1)
            expect(shown["scripts"] == 0 and shown["handlers"] == 0,
                   f"{label}: {wanted[:60]!r} by {step} put script into the page: {shown}")
            for place in ("title", "hidden"):
                expect(shown[place] == wanted, f"{label}: {wanted[:60]!r} by {step}: {place} reads {shown[place]!r}")
            expect(shown["text"] == "\n" + wanted, f"{label}: {wanted[:60]!r} by {step}: the text reads {shown['text']!r}")
        # The value as an href: a scheme that runs script is not followed.
        driver.click("#go")
        time.sleep(0.2)
        alert = driver.open_alert()
        expect(alert is None, f"{label}: {wanted[:60]!r} as an href opened an alert ({alert!r})")
        sent += 1
    print(f"ok   {label}: browser, {sent} payloads by query, generated link and hidden field: no alert, "
          f"no script, every value read back as sent")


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
            check_payloads_http(base, label)
            check_runaway_page(base, label)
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
                        check_payloads_browser(driver, base, label)
                    except CheckFailed as failure:
                        failures += 1
                        print(f"FAIL {label} (browser): {failure}")
            finally:
                driver.close()
    print("e2e: " + ("all checks passed" if failures == 0 else f"{failures} check group(s) failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
