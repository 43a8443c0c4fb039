"""SMTP server for the mail tests, on aiosmtpd.

Listens on 127.0.0.1 on a free port, prints "PORT <n>" once it accepts connections, and writes
every message it takes as a JSON file into the given directory: the envelope, the decoded headers
and the decoded body. --auth reject refuses every login; --auth USER:PASSWORD accepts only that one.
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import json
import logging
import os
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


def decoded_header(value):
    if value is None:
        return None
    return str(email.header.make_header(email.header.decode_header(value)))


class SavingHandler:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.compat32)
        payload = msg.get_payload(decode=True) or b""
        charset = msg.get_content_charset() or "us-ascii"
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "subject": decoded_header(msg.get("Subject")),
            "from": decoded_header(msg.get("From")),
            "to": msg.get("To"),
            "x_mailer": msg.get("X-Mailer"),
            "charset": charset,
            "body": payload.decode(charset),
            "raw": raw.decode("latin-1"),
            "login": session.auth_data.login.decode() if getattr(session, "auth_data", None) else None,
        }
        self.count += 1
        tmp = os.path.join(self.directory, "msg%04d.tmp" % self.count)
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.rename(tmp, os.path.join(self.directory, "msg%04d.json" % self.count))
        return "250 OK"


def main():
    # Login without TLS is what the loopback tests need.
    warnings.filterwarnings("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    p = argparse.ArgumentParser()
    p.add_argument("directory")
    p.add_argument("--auth", default="")
    p.add_argument("--port", type=int, default=0)
    args = p.parse_args()
    handler = SavingHandler(args.directory)

    def authenticator(server, session, envelope, mechanism, auth_data):
        if args.auth == "reject":
            return AuthResult(success=False, handled=False)
        user, _, password = args.auth.partition(":")
        ok = auth_data.login == user.encode() and auth_data.password == password.encode()
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    def factory():
        if args.auth:
            return SMTP(handler, authenticator=authenticator, auth_require_tls=False, auth_required=True)
        return SMTP(handler)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", args.port))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
