# The one place for the product's facts.
set(LUMBRANT_PRODUCT_NAME      "LUMBRANT")
set(LUMBRANT_COMPANY_NAME      "Ferrovale")
set(LUMBRANT_VERSION           "0.9.22")
set(LUMBRANT_MANUFACTURER_CODE "Frvl")
set(LUMBRANT_PLUGIN_CODE       "Lmbr")
set(LUMBRANT_SUPPORT_EMAIL    "support@ferrovale.com") # named in the editor's load-failure notice
set(LUMBRANT_BUNDLE_ID         "com.ferrovale.lumbrant")
# The update check asks this server folder for "versao.json"; empty (the default)
# builds no check at all, so nothing leaves the machine.
set(LUMBRANT_UPDATE_URL  "" CACHE STRING "https folder of the update document; empty: no update check")
set(LUMBRANT_PRODUCT_URL "" CACHE STRING "https page the update banner opens when the advertised one is unsafe")
