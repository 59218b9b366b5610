(() => {
  const query = new URLSearchParams(location.search);
  const cause = query.get("cause") || "unreachable";
  const address = query.get("address") || "";
  const attempts = Math.max(0, Number.parseInt(query.get("attempts") || "0", 10) || 0);

  const causes = {
    name: ["Serveur introuvable",
           "Le nom du serveur n'a pas pu être trouvé. Vérifiez l'adresse et la connexion au réseau."],
    unreachable: ["Serveur injoignable",
                  "La connexion au serveur a échoué : il est peut-être arrêté, ou l'adresse ou le port n'est pas le bon."],
    timeout: ["Le serveur ne répond pas",
              "Le serveur n'a pas répondu à temps. Il est peut-être surchargé, ou le réseau est coupé."],
    certificate: ["Certificat non valide",
                  "Le certificat présenté par le serveur n'est pas reconnu par le système (aucune autorité de certification installée sur cet ordinateur ne l'a signé, ou il a un défaut) : la connexion a été refusée."],
    crash: ["La page s'est arrêtée de façon inattendue",
            "La page s'est arrêtée deux fois de suite. Rechargez-la quand vous le souhaitez."],
    elsewhere: ["La page n'a pas pu être chargée", ""],
  };
  const [title, explanation] = Object.hasOwn(causes, cause) ? causes[cause] : causes.unreachable;

  // The document the program was started with, read from the disk as it is now: read-only, and
  // the editor still receives it whole when the server answers again. The program renders it
  // (escaped, with links and images as plain text) in parts of a few MiB, each in slices of
  // whole elements. Laying out a slice costs far more than rendering it, so a slice goes into the
  // page only as reading comes near it: the first screens at once, the rest as the page scrolls.
  const showStartupDocument = async (celdor) => {
    const section = document.getElementById("document");
    const content = document.getElementById("document-content");
    const end = document.getElementById("document-end");
    const status = document.getElementById("document-status");
    const cut = document.getElementById("document-cut");
    const more = document.getElementById("document-more");
    const numbers = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 1 });
    const size = (bytes) => {
      if (bytes < 1000) return `${bytes} octet${bytes > 1 ? "s" : ""}`;
      const units = ["ko", "Mo", "Go", "To"];
      let value = bytes / 1000;
      let unit = 0;
      while (value >= 1000 && unit < units.length - 1) {
        value /= 1000;
        unit += 1;
      }
      return `${numbers.format(value)} ${units[unit]}`;
    };
    // Between two runs of slices, the page's input and drawing go first.
    const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

    let part = 0;
    let view = null;
    let pending = [];  // the slices of the part shown that are not in the page yet
    let filling = false;
    let focusNext = false;  // the next slice begins a part the user asked for
    const nearTheScreen = () => end.getBoundingClientRect().top < 3 * innerHeight;
    const partShown = () => {
      section.dataset.shownParts = String(part + 1);
      if (view.more) {
        more.hidden = false;
        part += 1;
      }
    };
    const fill = async () => {
      if (filling) return;
      filling = true;
      while (pending.length && nearTheScreen()) {
        const since = performance.now();
        do {
          // Each slice in a box of its own, laid out only while it is near the screen.
          const holder = document.createElement("div");
          holder.className = "slice";
          holder.innerHTML = pending.shift();
          content.append(holder);
          // Asked for with the keyboard or the mouse, the next part is where reading goes on.
          if (focusNext) {
            focusNext = false;
            holder.tabIndex = -1;
            holder.focus({ preventScroll: true });
          }
        } while (pending.length && performance.now() - since < 8);
        await yieldToPage();
      }
      filling = false;
      // Once a part, when its last slice is in.
      if (!pending.length && view && !view.done) {
        view.done = true;
        partShown();
      }
    };
    new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) fill();
    }, { rootMargin: "0px 0px 200% 0px" }).observe(end);

    const load = async () => {
      more.hidden = true;
      status.textContent = "Lecture du document…";
      try {
        view = await celdor.invoke("view_startup_document", { part });
      } catch (reason) {
        view = null;
        status.textContent = `Le document ne peut pas être affiché : ${String(reason)}`;
        if (part === 0) {
          for (const id of ["document-about", "document-facts", "reveal-line"]) document.getElementById(id).hidden = true;
        } else {
          more.hidden = false;  // to try again
        }
        section.hidden = false;
        return;
      }
      status.textContent = "";
      if (!view) return;
      if (part === 0) {
        document.getElementById("document-name").textContent = view.name;
        document.getElementById("document-folder").textContent = view.folder;
        document.getElementById("document-size").textContent = size(view.size);
        document.getElementById("document-modified").textContent = new Intl.DateTimeFormat(
            "fr-FR", { dateStyle: "long", timeStyle: "short" }).format(new Date(view.modified));
        content.className = view.kind;
        document.body.classList.add("with-document");
        section.hidden = false;
      } else {
        focusNext = true;
      }
      if (view.more) {
        cut.textContent = `Seul le début du document est affiché : ${size(view.shown)} sur ${size(view.total)}.`;
      } else {
        cut.textContent = view.unread ? `La fin du document, au-delà de ${size(view.shown)}, n'est pas affichée ici.` : "";
      }
      cut.hidden = !cut.textContent;
      pending = view.slices;
      await fill();
      // When the first screens were on screen (the frame after the one that drew them), for the bench.
      if (!section.dataset.shownAt) {
        requestAnimationFrame(() => requestAnimationFrame(() => {
          section.dataset.shownAt = performance.now().toFixed(1);
        }));
      }
      section.dataset.shown = "true";
    };
    more.addEventListener("click", load);
    document.getElementById("reveal").addEventListener("click", async () => {
      const error = document.getElementById("reveal-error");
      error.textContent = "";
      try {
        await celdor.invoke("reveal_startup_document");
      } catch (reason) {
        error.textContent = String(reason);
      }
    });
    await load();
  };
  if (cause !== "crash" && window.celdor) showStartupDocument(window.celdor).catch(() => {});

  document.getElementById("title").textContent = title;
  document.getElementById("explanation").textContent = explanation;
  document.getElementById("address").textContent = address;
  document.querySelector("main").hidden = false;

  // An address that is not the server's was chosen by a page: named as text, never retried, and
  // never next to the form that changes the server.
  if (cause === "elsewhere") {
    document.getElementById("explanation").hidden = true;
    document.getElementById("address-label").textContent = "Adresse :";
    document.getElementById("retry").parentElement.remove();
    document.getElementById("change").remove();
    return;
  }

  const isWebAddress = (text) => {
    try {
      const url = new URL(text);
      return url.protocol === "http:" || url.protocol === "https:";
    } catch {
      return false;
    }
  };
  // Replaces this page, so that Back never comes back to it; only ever for a web address, so the
  // page cannot load itself again.
  const retry = () => {
    if (isWebAddress(address)) location.replace(address);
  };
  const button = document.getElementById("retry");
  button.textContent = cause === "crash" ? "Recharger" : "Réessayer";
  button.addEventListener("click", retry);
  // A page that stopped twice waits for the user: nothing to change about the address.
  if (cause === "crash") {
    document.getElementById("change").remove();
    return;
  }

  const celdor = window.celdor;
  const status = document.getElementById("status");
  const field = document.getElementById("url");
  let shownCertificate = "";  // the fingerprint this page shows, once it does
  let attemptsHere = 0;
  let timer = 0;
  let stopped = false;
  const stopRetrying = () => {
    stopped = true;
    clearTimeout(timer);
    status.textContent = "";
  };
  // What the user is typing stays theirs: the page is not left under their hands.
  const userIsTyping = () => document.activeElement === field || field.dataset.edited === "true";

  // The program asks the server; the page stays as it is until it answers, so that focus, text
  // and selection are never lost. Without the program's help, the page is loaded again instead.
  const attempt = async () => {
    clearTimeout(timer);
    if (!celdor) return retry();
    let outcome;
    try {
      outcome = await celdor.invoke("probe_server");
    } catch {
      return retry();
    }
    if (stopped) return;
    attemptsHere += 1;
    status.dataset.attempts = String(attemptsHere);
    const otherCertificate = cause === "certificate" && shownCertificate && outcome.sha256 &&
                             outcome.sha256 !== shownCertificate;
    if (outcome.answers || outcome.cause !== cause || otherCertificate) {
      if (!userIsTyping()) return retry();
      status.textContent = "Le serveur répond de nouveau : « Réessayer » pour vous y connecter.";
      return;
    }
    wait();
  };
  // 2 s after the first failure, doubled after each one, at most a minute.
  const wait = () => {
    let left = Math.min(2 * 2 ** Math.min(attempts + attemptsHere, 5), 60);
    const tick = () => {
      if (left <= 0) return attempt();
      status.textContent = `Nouvelle tentative dans ${left} s…`;
      left -= 1;
      timer = setTimeout(tick, 1000);
    };
    tick();
  };
  if (isWebAddress(address)) wait();

  if (!celdor) return;
  // The network came back or changed: no reason to wait, beyond a second on this page, so that a
  // network that comes and goes cannot make the window spin.
  const shownAt = performance.now();
  celdor.event?.listen("celdor://network-changed", (event) => {
    if (event?.payload?.available === false || stopped) return;
    clearTimeout(timer);
    timer = setTimeout(attempt, Math.max(0, 1000 - (performance.now() - shownAt)));
  }).catch(() => {});

  if (cause === "certificate") {
    celdor.invoke("describe_certificate").then((certificate) => {
      if (!certificate) return;
      const show = (id, text) => { document.getElementById(id).textContent = text; };
      show("certificate-subject", certificate.subject);
      show("certificate-issuer", certificate.issuer);
      show("certificate-not-before", certificate.not_before);
      show("certificate-not-after", certificate.not_after);
      show("certificate-sha256", certificate.sha256);
      shownCertificate = certificate.sha256;
      const where = `${certificate.host}:${certificate.port}`;
      const changed = certificate.trusted_sha256 && certificate.trusted_sha256 !== certificate.sha256;
      if (changed) {
        show("title", "Le certificat du serveur a changé");
        show("explanation", `Le serveur ${where} présente un autre certificat que celui auquel vous avez fait confiance. ` +
                            "Ce peut être un renouvellement, ou quelqu'un qui se fait passer pour lui : " +
                            "rien n'est accepté tant que vous n'avez pas décidé.");
        show("certificate-sha256-label", "Empreinte présentée");
        show("certificate-trusted", certificate.trusted_sha256);
        document.getElementById("certificate-trusted").hidden = false;
        document.getElementById("certificate-trusted-label").hidden = false;
      }
      show("certificate-reasons", `Ce certificat est refusé : ${certificate.reasons.join(" ; ")}.`);
      const trust = document.getElementById("trust");
      if (certificate.may_trust) {
        show("certificate-offer", "Si ce serveur est le vôtre et que cette empreinte est bien celle de son certificat, " +
                                  `vous pouvez lui faire confiance : il sera accepté pour ${where} seulement, ` +
                                  "et ce certificat seulement.");
        trust.textContent = changed ? "Faire confiance au nouveau certificat" : "Faire confiance à ce certificat";
        trust.hidden = false;
        trust.addEventListener("click", async () => {
          const error = document.getElementById("trust-error");
          error.textContent = "";
          try {
            await celdor.invoke("trust_certificate", { shown: certificate.shown });
            stopRetrying();
            retry();
          } catch (reason) {
            error.textContent = String(reason);
          }
        });
      } else {
        show("certificate-offer", "Ce certificat ne peut pas être accepté depuis le programme.");
      }
      document.getElementById("certificate").hidden = false;
    }).catch(() => {});
  }

  celdor.invoke("describe_server_url").then((choice) => {
    const where = {
      run: "cette page, pour cette session",
      variable: "la variable d'environnement KELVANTO_SERVER_URL",
      file: `le fichier ${choice.file}`,
      default: "l'adresse par défaut du programme",
    }[choice.source];
    if (!where) return;
    const source = document.getElementById("source");
    source.textContent = `Adresse du serveur : ${choice.url}, donnée par ${where}.`;
    source.hidden = false;

    const form = document.getElementById("change");
    const error = document.getElementById("save-error");
    const savedButVariableWins = document.getElementById("saved-but-variable-wins");
    field.value = choice.url;
    document.getElementById("variable-wins").hidden = choice.source !== "variable";
    field.addEventListener("input", () => {
      field.dataset.edited = "true";
      savedButVariableWins.hidden = true;
    });
    let saved = "";
    form.addEventListener("submit", async (event) => {
      event.preventDefault();
      error.textContent = "";
      savedButVariableWins.hidden = true;
      try {
        // Saved, the program starts the window again from its first page, unless the variable
        // wins over the file: then it says so here, and offers the address for this session.
        saved = await celdor.invoke("save_server_url", { url: field.value });
      } catch (reason) {
        error.textContent = String(reason);
        return;
      }
      if (choice.source !== "variable") return stopRetrying();
      document.getElementById("saved-note").textContent =
          `Adresse enregistrée dans ${choice.file}. La variable d'environnement KELVANTO_SERVER_URL ` +
          `(${choice.url}) l'emporte sur le fichier : le programme ne s'y connectera que lorsqu'elle ne sera plus définie.`;
      savedButVariableWins.hidden = false;
    });
    document.getElementById("use-for-run").addEventListener("click", async () => {
      error.textContent = "";
      try {
        await celdor.invoke("use_server_url_for_this_run", { url: saved });
        stopRetrying();
      } catch (reason) {
        error.textContent = String(reason);
      }
    });
    form.hidden = false;
  }).catch(() => {});
})();
